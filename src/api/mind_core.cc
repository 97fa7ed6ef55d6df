#include "api/mind_core.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include "base/parallel_chunks.h"
#include "format/mind_format.h"
#include "format/mind_reader.h"
#include "io/mind_file.h"
#include "mind/knowledge_file.h"

namespace chatmind {
namespace {

// A save hands the pairs learned while it ran to the knowledge it goes on
// with while replies wait, once no more than this many are left.
constexpr std::size_t kPairsCarriedInTheLock = 256;
constexpr int kMostRoundsOutsideTheLock = 8;

Status OutOfMemory(std::string_view doing) {
  return Status::NoMemory(std::string(doing) + ": out of memory");
}

// A path holds no NUL byte: no system can open one that does.
Status CheckPath(std::string_view path, std::string_view doing) {
  if (path.empty()) {
    return Status::InvalidArgument("cannot " + std::string(doing) + ": the path is empty");
  }
  if (path.find('\0') != std::string_view::npos) {
    return Status::InvalidArgument("cannot " + std::string(doing) + " " +
                                   Quoted(path.substr(0, path.find('\0'))) +
                                   ": the path holds a NUL byte");
  }
  return {};
}

// The rules that `options` give every reply of the mind.
ReplyRules RulesOf(const MindOptions& options) {
  FallbackReader fallback = options.fallback_reader;
  // A NUL would end the reply in the C interface and in a saved file.
  if (!fallback) fallback = [text = std::string(LineText(options.fallback_reply))] { return text; };
  return {std::move(fallback),
          LearningPolicy(options.learning, options.unlearned_words, options.longest_learned_text)};
}

// Reads the mind file at `file` into `staged`.
Status ReadStaged(const std::string& file, MindLists& staged, std::size_t threads) {
  StatusOr<MindLists> read = ReadMindFile(file, threads);
  if (!read.ok()) return read.status();
  staged = std::move(read).value();
  return {};
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Teaches the knowledge the pairs of one reply of one conversation: learns
// them, or holds them for review, noting the conversation and the time.
class Mind::Core::ReplyTeacher final : public Teacher {
 public:
  ReplyTeacher(Mind::Core& mind, std::string_view label, TaughtPair& shared)
      : mind_(mind), label_(label), shared_(shared) {}

  Lesson Teach(std::string_view key, std::string_view reply) override {
    const PairNote note{0, NowMs(), label_};
    if (mind_.options_.learning == Learning::kShared) {
      // A pair the mind knows would teach it nothing when applied either.
      if (mind_.knowledge_->Holds(key, reply)) return {};
      shared_ = TaughtPair{
          0,
          std::string(key),
          std::string(reply),
          TaughtPair::State::kPending,
          std::string(label_),
          std::chrono::system_clock::time_point(std::chrono::milliseconds(note.time_ms))};
      return {false, false, true};
    }
    if (mind_.options_.learning == Learning::kReview) {
      if (mind_.knowledge_->Holds(key, reply)) return {};
      const std::optional<std::uint64_t> held = mind_.ledger_.Hold(key, reply, note);
      if (held) ticket_ = *held;
      return {false, held.has_value()};
    }
    const std::optional<std::uint64_t> learned = mind_.knowledge_->Learn(key, reply, note);
    if (learned) ticket_ = *learned;
    return {learned.has_value(), false};
  }

  // The journal's ticket for what it taught; 0 for nothing.
  std::uint64_t ticket() const { return ticket_; }

 private:
  Mind::Core& mind_;
  std::string_view label_;
  TaughtPair& shared_;
  std::uint64_t ticket_ = 0;
};

Mind::Core::Core(MindOptions options)
    : options_(std::move(options)),
      rules_(RulesOf(options_)),
      knowledge_(std::make_unique<Knowledge>(options_.threads)) {
  knowledge_->SetPairLog(&ledger_);
}

Status Mind::Core::Load(std::string_view path) {
  if (Status checked = CheckPath(path, "load a mind file"); !checked) return checked;
  const std::string file(path);
  const std::lock_guard maintenance(maintenance_);
  try {
    MindLists staged;
    if (Status read = ReadStaged(file, staged, options_.threads); !read) return read;
    const std::unique_lock lock(knowledge_mutex_);
    knowledge_->Append(std::move(staged));
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot load " + Quoted(file));
  }
  return {};
}

Status Mind::Core::Open(std::string_view path, const JournalOptions& options) {
  if (Status checked = CheckPath(path, "open a mind file"); !checked) return checked;
  const std::string file(path);
  const std::string journal_path = options.path.empty() ? file + ".journal" : options.path;
  if (Status checked = CheckPath(journal_path, "open a journal"); !checked) return checked;
  const std::lock_guard maintenance(maintenance_);
  if (journal_) {
    return Status::InvalidArgument("cannot open " + Quoted(file) +
                                   " with a journal: the mind keeps one for " +
                                   Quoted(journaled_path_) + " already");
  }
  try {
    // The journal is locked before anything is read, so that a second
    // opener changes nothing.
    std::unique_ptr<Journal> journal;
    std::string bytes;
    JournalContent content;
    if (Status opened = Journal::Open(journal_path, options, journal, bytes, content); !opened) {
      return opened;
    }
    MindLists staged;
    if (Status read = ReadStaged(file, staged, options_.threads); !read) return read;
    const std::unique_lock lock(knowledge_mutex_);
    knowledge_->Append(std::move(staged));
    if (!knowledge_->indexed()) knowledge_->Reindex();
    Replay(content);
    ledger_.SetJournal(journal.get());
    journal_ = std::move(journal);
    journaled_path_ = file;
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot open " + Quoted(file));
  }
  return {};
}

Status Mind::Core::Save(std::string_view path) {
  if (Status checked = CheckPath(path, "save the mind"); !checked) return checked;
  const std::string file(path);
  const std::lock_guard maintenance(maintenance_);
  // While `maintenance_` is held nothing replaces `knowledge_` or changes
  // its lists; only learned pairs grow, and the save takes those learned so
  // far.
  std::unique_ptr<Knowledge> fresh;
  Status journal_restart;
  try {
    const LearnedMark mark = knowledge_->MarkLearned();
    const std::size_t learned = mark.count;
    StringSink sink;
    knowledge_->WriteSaved(learned, sink);
    std::string& bytes = sink.bytes();
    if (Status written = ReplaceFile(file, [&bytes](ByteSink& out) { return out.Write(bytes); });
        !written.ok()) {
      return written;
    }
    // Every record before the mark is in the file now; until the journal
    // has started afresh, a crash leaves them in both, and opening skips
    // them.
    if (IsJournaled(file)) {
      journal_restart = ledger_.StartJournalAfresh(mark.log_position);
    } else if (journal_) {
      // A copy: the mind stays the one that its own file and journal hold,
      // as it will be when it is opened again.
      return TakeJournalFailures(file);
    }
    ledger_.Saved(mark.log_position);
    try {
      // The mind goes on as one freshly loaded from the saved bytes.
      // Replies go on meanwhile: the rebuild leaves them a processor.
      const std::size_t threads = std::max<std::size_t>(1, ThreadCount(options_.threads) - 1);
      fresh = std::make_unique<Knowledge>(threads);
      fresh->Append(ReadMindContent(std::move(bytes), threads));
      if (!fresh->indexed()) throw std::bad_alloc();
      CarryAndSwap(fresh, learned);
    } catch (const std::bad_alloc&) {
      return OutOfMemory("saved " + Quoted(file) +
                         " but could not load it back, so the mind goes on as before the save");
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot save " + Quoted(file));
  }
  // The old knowledge goes here, outside every lock.
  if (!journal_restart.ok()) return journal_restart.Prefixed("saved " + Quoted(file) + ", but ");
  return TakeJournalFailures(file);
}

void Mind::Core::CarryAndSwap(std::unique_ptr<Knowledge>& fresh, std::size_t carried) {
  // What conversations learned meanwhile goes over in rounds while they go
  // on, and only the last few pairs while they wait; a bounded number of
  // rounds, should they learn faster than this copies.
  for (int round = 0; round < kMostRoundsOutsideTheLock; ++round) {
    const auto pairs = knowledge_->LearnedSince(carried);
    if (pairs.size() <= kPairsCarriedInTheLock) break;
    for (const PhrasePair& pair : pairs) fresh->Learn(pair.key, pair.reply);
    carried += pairs.size();
  }
  const std::unique_lock lock(knowledge_mutex_);
  for (const PhrasePair& pair : knowledge_->LearnedSince(carried)) {
    fresh->Learn(pair.key, pair.reply);
  }
  // The carried pairs are in the ledger and the journal already; what is
  // learned from now on goes there from the fresh knowledge.
  fresh->SetPairLog(&ledger_);
  fresh->SetThreads(options_.threads);
  std::swap(knowledge_, fresh);
}

void Mind::Core::Replay(const JournalContent& content) {
  for (const JournalOperation& operation : content.operations) {
    switch (operation.kind) {
      case JournalOperation::Kind::kLearned:
        // Learned again as the running mind learned them, pairs it knew
        // already aside: a crash between a save and the journal's fresh
        // start leaves them in both.
        if (!knowledge_->Learn(operation.pair.key, operation.pair.reply, operation.note)) {
          ledger_.Replay(operation);
        }
        break;
      case JournalOperation::Kind::kForget: {
        std::size_t forgotten = 0;
        std::unique_ptr<Knowledge> fresh =
            knowledge_->Without(operation.pair.key, operation.pair.reply,
                                knowledge_->LearnedCount(), options_.threads, forgotten);
        fresh->SetPairLog(&ledger_);
        std::swap(knowledge_, fresh);
        ledger_.Replay(operation);
        break;
      }
      case JournalOperation::Kind::kPending:
      case JournalOperation::Kind::kDropped:
        ledger_.Replay(operation);
        break;
    }
  }
}

Status Mind::Core::CommitNow(std::uint64_t ticket) {
  if (!journal_ || ticket == 0) return {};
  return journal_->CommitNow(ticket).Prefixed("the journal did not take it: ");
}

TaughtPage Mind::Core::ListTaught(std::uint64_t after, std::size_t limit) const {
  return ledger_.List(after, limit);
}

TaughtPage Mind::Core::ListTaughtNewest(std::uint64_t before, std::size_t limit) const {
  return ledger_.ListNewest(before, limit);
}

bool Mind::Core::Learn(const TaughtPair& pair) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(pair.time.time_since_epoch());
  const PairNote note{0, ms.count(), pair.conversation};
  std::uint64_t ticket = 0;
  {
    const std::shared_lock lock(knowledge_mutex_);
    const std::optional<std::uint64_t> learned = knowledge_->Learn(pair.key, pair.reply, note);
    if (!learned) return false;
    ticket = *learned;
  }
  if (ticket != 0) journal_->Commit(ticket);
  return true;
}

StatusOr<TaughtPair> Mind::Core::Approve(std::uint64_t id) {
  const std::lock_guard maintenance(maintenance_);
  StatusOr<TaughtPair> pending = ledger_.Find(id, /*pending=*/true);
  if (!pending.ok()) return pending;
  TaughtPair& pair = pending.value();
  std::uint64_t ticket = 0;
  try {
    const std::shared_lock lock(knowledge_mutex_);
    const PairNote note{id, 0, pair.conversation};
    const std::optional<std::uint64_t> learned = knowledge_->Learn(pair.key, pair.reply, note);
    // Known already by now: the mind answers from that pair, and this one
    // leaves review.
    ticket = learned ? *learned : ledger_.Drop(id);
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot approve the pair " + std::to_string(id));
  }
  if (Status committed = CommitNow(ticket); !committed.ok()) return committed;
  pair.state = TaughtPair::State::kLearned;
  return pending;
}

Status Mind::Core::Reject(std::uint64_t id) {
  const std::lock_guard maintenance(maintenance_);
  if (StatusOr<TaughtPair> pending = ledger_.Find(id, /*pending=*/true); !pending.ok()) {
    return pending.status();
  }
  std::uint64_t ticket = 0;
  try {
    ticket = ledger_.Drop(id);
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot reject the pair " + std::to_string(id));
  }
  return CommitNow(ticket);
}

StatusOr<std::size_t> Mind::Core::Forget(std::string_view key, std::string_view reply) {
  if (key.empty() || reply.empty()) {
    return Status::InvalidArgument("cannot forget a pair: its key and its reply must not be empty");
  }
  const std::lock_guard maintenance(maintenance_);
  // While `maintenance_` is held the lists stand still; only learned pairs
  // grow, and those learned after the forgetting's record are kept.
  if (!knowledge_->Holds(key, reply)) {
    return Status::NotFound("the mind holds no pair with that key and reply");
  }
  std::size_t forgotten = 0;
  std::uint64_t ticket = 0;
  try {
    const std::size_t learned = knowledge_->MarkLearnedWith([&](const auto& numbers) {
      std::size_t count = 0;
      ticket = ledger_.Forget(key, reply, numbers, count);
      return count;
    });
    // Replies go on meanwhile: the rebuild leaves them a processor.
    const std::size_t threads = std::max<std::size_t>(1, ThreadCount(options_.threads) - 1);
    std::unique_ptr<Knowledge> fresh = knowledge_->Without(key, reply, learned, threads, forgotten);
    CarryAndSwap(fresh, learned);
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot forget the pair");
  }
  // The old knowledge goes here, outside every lock.
  if (Status committed = CommitNow(ticket); !committed.ok()) return committed;
  return forgotten;
}

Status Mind::Core::TakeJournalFailures(const std::string& saved) {
  if (!journal_) return {};
  return journal_->TakeFailures().Prefixed(
      "saved " + Quoted(saved) +
      " with every pair learned, but the journal failed since the last save: ");
}

Status Mind::Core::JournalStatus() const {
  const std::shared_lock lock(knowledge_mutex_);
  return journal_ ? journal_->status() : Status();
}

bool Mind::Core::IsJournaled(const std::string& path) const {
  if (!journal_) return false;
  std::error_code error;
  return path == journaled_path_ || std::filesystem::equivalent(path, journaled_path_, error);
}

Status Mind::Core::SaveAndUnload(std::string_view path) {
  if (Status checked = CheckPath(path, "save the mind"); !checked.ok()) return checked;
  const std::string file(path);
  const std::lock_guard maintenance(maintenance_);
  if (journal_) {
    return Status::InvalidArgument(
        "cannot save " + Quoted(file) +
        " and unload: the mind keeps a journal, whose pairs it would drop");
  }
  try {
    const std::unique_lock lock(knowledge_mutex_);
    const LearnedMark mark = knowledge_->MarkLearned();
    Status saved = chatmind::SaveAndUnload(*knowledge_, file);
    if (saved.ok()) ledger_.Saved(mark.log_position);
    return saved;
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot save " + Quoted(file));
  }
}

std::string Mind::Core::Reply(ReplyHistory& history, std::string_view text, std::string_view label,
                              ReplyExplanation* explanation, ReplyOutcome& outcome,
                              TaughtPair& shared) {
  history.Prefetch();
  ReplyTeacher teacher(*this, label, shared);
  std::string reply;
  for (;;) {
    {
      const std::shared_lock lock(knowledge_mutex_);
      if (knowledge_->indexed()) {
        reply = ComposeReply(*knowledge_, history, text, rules_, explanation, &outcome, &teacher);
        break;
      }
    }
    // Running out of memory dropped the indexes; they are rebuilt first.
    const std::unique_lock lock(knowledge_mutex_);
    if (!knowledge_->indexed()) knowledge_->Reindex();
  }
  // Only a journal hands out tickets, and it was set before the knowledge
  // that gave this one could see it.
  if (teacher.ticket() != 0) journal_->Commit(teacher.ticket());
  return reply;
}

}  // namespace chatmind
