#include "api/mind_core.h"

#include <algorithm>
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
          LearningPolicy(options.learning ? Learning::kOn : Learning::kOff, options.unlearned_words,
                         options.longest_learned_text)};
}

// Reads the mind file at `file` into `staged`.
Status ReadStaged(const std::string& file, MindLists& staged, std::size_t threads) {
  StatusOr<MindLists> read = ReadMindFile(file, threads);
  if (!read.ok()) return read.status();
  staged = std::move(read).value();
  return {};
}

}  // namespace

Mind::Core::Core(MindOptions options)
    : options_(std::move(options)),
      rules_(RulesOf(options_)),
      knowledge_(std::make_unique<Knowledge>(options_.threads)) {}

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
    // Learned again as the running mind learned them, pairs it knew
    // already aside: a crash between a save and the journal's fresh start
    // leaves them in both.
    for (const PhrasePair& pair : content.pairs) knowledge_->Learn(pair.key, pair.reply);
    knowledge_->SetPairLog(journal.get());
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
      journal_restart = journal_->StartAfresh(mark.log_position);
    } else if (journal_) {
      // A copy: the mind stays the one that its own file and journal hold,
      // as it will be when it is opened again.
      return TakeJournalFailures(file);
    }
    try {
      // The mind goes on as one freshly loaded from the saved bytes.
      // Replies go on meanwhile: the rebuild leaves them a processor.
      const std::size_t threads = std::max<std::size_t>(1, ThreadCount(options_.threads) - 1);
      fresh = std::make_unique<Knowledge>(threads);
      fresh->Append(ReadMindContent(std::move(bytes), threads));
      if (!fresh->indexed()) throw std::bad_alloc();
      // What conversations learned meanwhile goes over in rounds while they
      // go on, and only the last few pairs while they wait; a bounded
      // number of rounds, should they learn faster than this copies.
      std::size_t carried = learned;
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
      // The carried pairs are in the journal already; what is learned from
      // now on goes there from the fresh knowledge.
      fresh->SetPairLog(journal_.get());
      fresh->SetThreads(options_.threads);
      std::swap(knowledge_, fresh);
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
    return chatmind::SaveAndUnload(*knowledge_, file);
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot save " + Quoted(file));
  }
}

std::string Mind::Core::Reply(ReplyHistory& history, std::string_view text,
                              ReplyExplanation* explanation, ReplyOutcome& outcome) {
  std::uint64_t ticket = 0;
  std::string reply;
  for (;;) {
    {
      const std::shared_lock lock(knowledge_mutex_);
      if (knowledge_->indexed()) {
        reply = ComposeReply(*knowledge_, history, text, rules_, explanation, &outcome, &ticket);
        break;
      }
    }
    // Running out of memory dropped the indexes; they are rebuilt first.
    const std::unique_lock lock(knowledge_mutex_);
    if (!knowledge_->indexed()) knowledge_->Reindex();
  }
  // Only a journal hands out tickets, and it was set before the knowledge
  // that gave this one could see it.
  if (ticket != 0) journal_->Commit(ticket);
  return reply;
}

}  // namespace chatmind
