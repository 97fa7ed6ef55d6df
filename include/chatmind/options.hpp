#ifndef CHATMIND_OPTIONS_HPP_
#define CHATMIND_OPTIONS_HPP_

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace chatmind {

// «Не понял.» (Windows-1251): the reply when nothing else answers and no
// other is set.
inline constexpr std::string_view kDefaultFallbackReply = "\xCD\xE5 \xEF\xEE\xED\xFF\xEB.";

// Whether conversations teach a mind.
enum class Learning {
  // They do not: nothing is learned.
  kOff,
  // What a user says in answer to a reply becomes a phrase pair at once.
  kOn,
  // Such a pair is held for review: the mind does not answer from it until
  // it is approved (Mind::Approve), and a rejected one is dropped.
  kReview,
  // Such a pair is handed to the mind's owner (Conversation::LastShared)
  // and learned only when the owner applies it (Mind::Learn): for minds
  // that share what they learn, which must learn it in one order.
  kShared,
};

// How a Mind answers and learns, fixed when it is made. All text is
// Windows-1251 bytes.
struct MindOptions {
  // The reply when nothing else answers; empty means kDefaultFallbackReply.
  std::string fallback_reply = std::string(kDefaultFallbackReply);
  // When set, called at every fallback for the reply to give instead of
  // `fallback_reply` (an empty result means kDefaultFallbackReply), from
  // whichever thread replies, so it must be safe to call from several at
  // once. For a reply that may change while the mind runs, such as the one
  // the C functions read from their settings file.
  std::function<std::string()> fallback_reader;
  // Whether conversations teach the mind: what a user says in answer to a
  // reply becomes a phrase pair, so that the mind later answers that reply
  // the way the user did; at once, or once a reviewer approves it.
  Learning learning = Learning::kOn;
  // A pair whose key or reply holds one of these words is not learned.
  // Words are compared lowercased, as the engine finds them in a text.
  std::vector<std::string> unlearned_words;
  // A pair whose key or reply is longer than this, in bytes, is not learned.
  std::size_t longest_learned_text = std::numeric_limits<std::size_t>::max();
  // How many threads Load and Save may use to read a mind file and index
  // it; 0 means one for each processor. They are joined before Load or
  // Save returns, and what the mind knows is the same however many there
  // are. Save, which replies do not wait for, uses one fewer where it can,
  // so that they keep a processor.
  std::size_t threads = 0;
};

// When the journal's records reach the disk.
enum class JournalSync {
  // Before the reply that taught the pair is returned: nothing a user saw
  // answered is ever lost, at the cost of a disk sync per learned pair
  // (conversations learning at once share one).
  kEveryPair,
  // At least every `JournalOptions::interval`: a crash of the machine loses
  // at most that window; a crash of the process, nothing written yet.
  kGrouped,
  // Written before the reply is returned, synced when the system chooses:
  // a crash of the process loses nothing, one of the machine may.
  kSystem,
};

// A journal keeps every pair a mind learns on disk from the moment it is
// learned, so that a crash loses none of it (see Mind::Open).
struct JournalOptions {
  // The journal file; empty means the mind file's path with ".journal"
  // appended.
  std::string path;
  // The safest by default: a host that asks for a journal asks not to lose
  // what was learned. A busy server may choose kGrouped.
  JournalSync sync = JournalSync::kEveryPair;
  // How long a learned pair may wait for its sync under kGrouped.
  std::chrono::milliseconds interval{50};
};

}  // namespace chatmind

#endif  // CHATMIND_OPTIONS_HPP_
