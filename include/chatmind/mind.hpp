#ifndef CHATMIND_MIND_HPP_
#define CHATMIND_MIND_HPP_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chatmind/options.hpp"
#include "chatmind/reply_explanation.hpp"
#include "chatmind/status.hpp"
#include "chatmind/status_or.hpp"
#include "chatmind/taught_pair.hpp"

namespace chatmind {

// What a mind knows: the knowledge of its mind files and what its
// conversations taught it, shared by every Conversation made over it.
//
// Thread safety: any number of conversations of one mind may reply at the
// same time, from any threads, while Load, Open and Save run; a reply never
// waits for a mind file to be read or written, only, when it taught a pair,
// for that pair's journal record as JournalSync says. Load, Open and Save
// take turns with each other. A Mind must outlive its conversations.
class Mind {
 public:
  Mind();
  explicit Mind(MindOptions options);
  ~Mind();

  // Conversations refer to their mind, so it stays where it was made.
  Mind(const Mind&) = delete;
  Mind& operator=(const Mind&) = delete;

  // Appends the records of the mind file at `path` to what the mind knows,
  // as the C function LoadMind does. On failure (an empty path, a file that
  // cannot be read, no memory) nothing changes, and the status says why.
  Status Load(std::string_view path);

  // Loads the mind file at `path` as Load does, then the journal beside it
  // (JournalOptions::path), whose pairs it learns again in order, except
  // those it knows already; from then on every pair the mind learns is
  // appended to the journal, and synced as `journal.sync` says, before the
  // reply that taught it is returned. Thus the mind opened after a crash is
  // the one that was running. The journal is a mind file of phrase records,
  // created when missing. A last record cut short by a crash is dropped and
  // cut off the file. The journal is locked: while one Mind has it open,
  // opening it again, from this or another process, fails. Fails also when
  // the mind has a journal already, or when the journal holds a damaged
  // record before whole ones (then nothing is changed on disk).
  Status Open(std::string_view path, const JournalOptions& journal = {});

  // Writes everything the mind knows to the mind file at `path`, as the C
  // function SaveMind does: the same bytes in the same new order, replacing
  // the file atomically. The mind then answers as one freshly loaded from
  // the saved file would, together with the pairs learned while the file
  // was written; every conversation keeps its own state. On failure the file
  // keeps its old content, the mind is unchanged, and the status says why.
  //
  // When `path` is the file the mind was opened from with a journal, the
  // journal then starts afresh with only the pairs learned during the save;
  // a crash at any moment leaves a file and a journal that together hold
  // every learned pair once. A save of a journaled mind to any other file
  // writes a copy, and the mind goes on unchanged: it stays the one that its
  // own file and journal hold. If the journal failed since the last save, or
  // cannot start afresh, the status is an error that says so even though
  // the file was written: every pair is then in the file.
  Status Save(std::string_view path);

  // Saves as the C function SaveMind does: writes the same bytes as Save to
  // the mind file at `path`, atomically, and then forgets what the mind
  // files and conversations taught, so that the mind knows nothing until
  // the next Load; conversations keep their state. Before it writes, the
  // mind takes the order the save gives, and keeps it when writing fails
  // (the file then keeps its old content). Replies wait for the whole save.
  // Fails on a mind opened with a journal, whose pairs it would drop.
  Status SaveAndUnload(std::string_view path);

  // The pairs taught since the last save, learned or held for review, with
  // an id above `after` (0: from the first), oldest first, at most `limit`
  // of them. Pending pairs stay until they are approved or rejected, saves
  // and restarts (with a journal) included.
  TaughtPage ListTaught(std::uint64_t after, std::size_t limit) const;

  // The same, newest first: those with an id below `before` (0: from the
  // newest).
  TaughtPage ListTaughtNewest(std::uint64_t before, std::size_t limit) const;

  // Learns the pending pair `id` through the learning rule, as though it
  // were taught now, and gives it back as it is then (learned, unless the
  // mind knew it already by then, when it is dropped). kNotFound for an id
  // the mind does not hold; kInvalidArgument for one that is not pending.
  // Recorded in the journal, synced, before it returns.
  StatusOr<TaughtPair> Approve(std::uint64_t id);

  // Drops the pending pair `id`. Fails as Approve does.
  Status Reject(std::uint64_t id);

  // Learns (key, reply) of `pair` through the learning rule, as though a
  // conversation taught it now, noting its conversation and time; the
  // journal records it. Returns whether it was learned (not when the mind
  // knew it). With Learning::kShared, the owner applies so the pairs that
  // conversations hand out, in the order every mind sharing them agrees on.
  bool Learn(const TaughtPair& pair);

  // Forgets every phrase pair whose key is `key` and whose reply is
  // `reply`, whether a mind file or a conversation taught it: the mind then
  // answers as one that never held them, and the next save leaves them
  // out; conversations keep their state. Recorded in the journal, synced,
  // so that they stay forgotten after a restart. Gives how many pairs were
  // forgotten; kNotFound, changing nothing, when the mind holds none. Runs
  // beside replies as Save does, holding them only for the last moment.
  StatusOr<std::size_t> Forget(std::string_view key, std::string_view reply);

  // Whether the journal is working: an error while its writes or syncs fail
  // (a full disk, say), with the system's error. The pairs learned
  // meanwhile are kept in memory and written once the disk recovers, or by
  // the next save. Always ok without a journal.
  Status JournalStatus() const;

  const MindOptions& options() const;

 private:
  friend class Conversation;
  class Core;
  std::unique_ptr<Core> core_;
};

// Whether a conversation records why it gave each reply.
enum class Explaining { kOff, kOn };

// One conversation over a Mind: the replies it has given since it last fell
// back (so as not to repeat them) and its previous reply (which the user's
// next line answers, and the mind learns). Use one conversation from one
// thread at a time; different conversations need no such care.
class Conversation {
 public:
  // A new conversation over `mind`, which must outlive it.
  explicit Conversation(Mind& mind);
  ~Conversation();

  Conversation(Conversation&& other) noexcept;
  Conversation& operator=(Conversation&& other) noexcept;

  // Answers one line of user text (Windows-1251; everything after a NUL
  // byte is ignored) and teaches the mind the pair (previous reply, text).
  // A text of spaces only gets an empty reply and changes nothing. Throws
  // std::bad_alloc when memory runs out, and std::logic_error when called
  // on a conversation that was moved from.
  std::string Reply(std::string_view text);

  // Which source gave the last reply and whether it taught the mind a pair;
  // every reply records it.
  const ReplyOutcome& LastOutcome() const;

  // Names this conversation in the pairs it teaches (Mind::ListTaught);
  // empty at first.
  void SetLabel(std::string_view label);

  // With Learning::kShared: the pair the last reply taught, which the mind
  // does not know yet, for the owner to apply (Mind::Learn); null when it
  // taught none.
  const TaughtPair* LastShared() const;

  // Turns the recording of explanations on or off (off at first). While
  // on, every reply also records what it matched, which costs a little.
  void SetExplaining(Explaining explaining);

  // Why the last reply given while explaining was on was given.
  const ReplyExplanation& LastExplanation() const;

  // The conversation's state as bytes: what a later RestoreState, in this
  // or another process, over this or another mind, continues from.
  std::string State() const;

  // Continues from `state`, bytes that State gave, with any that StateSince
  // gave appended in order. Bytes that are not such a state give an error,
  // and the conversation is then unchanged.
  Status RestoreState(std::string_view state);

  // Where the conversation's state stands now, for StateSince; its fields
  // mean nothing else.
  struct StateMark {
    std::uint64_t lineage = 0;
    std::size_t replies = 0;
  };
  StateMark Mark() const;

  // Bytes that, appended to the state as it stood at `mark` (what State
  // gave then, or such bytes with what StateSince gave appended), make a
  // state that RestoreState continues from as from State() now; empty when
  // nothing changed. A line usually adds a few dozen bytes, where State
  // grows with the conversation. Nothing when the state cannot grow so:
  // the conversation forgot replies since (it fell back, or was restored),
  // or `mark` is another conversation's; then State is the way.
  std::optional<std::string> StateSince(StateMark mark) const;

 private:
  class Core;
  std::unique_ptr<Core> core_;
};

}  // namespace chatmind

#endif  // CHATMIND_MIND_HPP_
