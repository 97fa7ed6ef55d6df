#ifndef CHATMIND_TAUGHT_PAIR_HPP_
#define CHATMIND_TAUGHT_PAIR_HPP_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace chatmind {

// A phrase pair that a conversation taught a mind since its last save, or
// one held for review (Learning::kReview). All text is Windows-1251 bytes.
struct TaughtPair {
  enum class State {
    kLearned,  // the mind answers from it
    kPending,  // held until it is approved or rejected
  };

  // Names the pair for approving and rejecting it; unique within the mind
  // and its journal, and growing with the order in which pairs were taught.
  std::uint64_t id = 0;
  std::string key;
  std::string reply;
  State state = State::kLearned;
  // The label of the conversation that taught it (Conversation::SetLabel);
  // empty when it had none, or the pair comes from a journal that did not
  // record it.
  std::string conversation;
  // When it was taught; the epoch when a journal did not record it.
  std::chrono::system_clock::time_point time;
};

// One page of the pairs a mind was taught.
struct TaughtPage {
  std::vector<TaughtPair> pairs;
  // Whether more pairs lie beyond the last one here: ask again from its id.
  bool more = false;
  // How many pairs there are in all, on every page.
  std::size_t total = 0;
};

}  // namespace chatmind

#endif  // CHATMIND_TAUGHT_PAIR_HPP_
