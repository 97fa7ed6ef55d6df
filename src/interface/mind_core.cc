#include "interface/mind_core.h"

#include <new>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include "chatmind/mind_format.hpp"
#include "mind/knowledge_file.h"
#include "mind/mind_file.h"
#include "mind/mind_reader.h"

namespace chatmind {
namespace {

// A save hands the pairs learned while it ran to the knowledge it goes on
// with while replies wait, once no more than this many are left.
constexpr std::size_t kPairsCarriedInTheLock = 256;
constexpr int kMostRoundsOutsideTheLock = 8;

std::string Quoted(std::string_view path) { return "'" + std::string(path) + "'"; }

Status OutOfMemory(std::string_view doing) {
  return Status::Error(std::string(doing) + ": out of memory",
                       std::make_error_code(std::errc::not_enough_memory));
}

// A path holds no NUL byte: no system can open one that does.
Status CheckPath(std::string_view path, std::string_view doing) {
  if (path.empty()) return Status::Error("cannot " + std::string(doing) + ": the path is empty");
  if (path.find('\0') != std::string_view::npos) {
    return Status::Error("cannot " + std::string(doing) + " " +
                         Quoted(path.substr(0, path.find('\0'))) + ": the path holds a NUL byte");
  }
  return {};
}

LearningPolicy PolicyOf(const MindOptions& options) {
  return LearningPolicy(options.learning ? Learning::kOn : Learning::kOff, options.unlearned_words,
                        options.longest_learned_text);
}

}  // namespace

Mind::Core::Core(MindOptions options)
    : options_(std::move(options)),
      // A NUL would end the reply in the C interface and in a saved file.
      rules_{[fallback = std::string(LineText(options_.fallback_reply))] { return fallback; },
             PolicyOf(options_)},
      knowledge_(std::make_unique<Knowledge>(options_.threads)) {}

Status Mind::Core::Load(std::string_view path) {
  if (Status checked = CheckPath(path, "load a mind file"); !checked) return checked;
  const std::string file(path);
  const std::lock_guard maintenance(maintenance_);
  try {
    MindLists staged;
    ReadStep failed_at = ReadStep::kOpen;
    if (const std::error_code error = ReadMindFile(file, staged, &failed_at, options_.threads)) {
      return Status::Error(
          std::string(failed_at == ReadStep::kOpen ? "cannot open " : "cannot read ") +
              Quoted(file) + ": " + error.message(),
          error);
    }
    const std::unique_lock lock(knowledge_mutex_);
    knowledge_->Append(std::move(staged));
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot load " + Quoted(file));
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
  try {
    const std::size_t learned = knowledge_->LearnedCount();
    StringSink sink;
    knowledge_->WriteSaved(learned, sink);
    std::string& bytes = sink.bytes();
    if (const std::error_code error =
            ReplaceFile(file, [&bytes](ByteSink& out) { return out.Write(bytes); })) {
      return Status::Error("cannot write " + Quoted(file) + ": " + error.message(), error);
    }
    try {
      // The mind goes on as one freshly loaded from the saved bytes.
      fresh = std::make_unique<Knowledge>(options_.threads);
      fresh->Append(ReadMindContent(std::move(bytes), options_.threads));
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
      std::swap(knowledge_, fresh);
    } catch (const std::bad_alloc&) {
      return OutOfMemory("saved " + Quoted(file) +
                         " but could not load it back, so the mind goes on as before the save");
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory("cannot save " + Quoted(file));
  }
  // The old knowledge goes here, outside every lock.
  return {};
}

bool Mind::Core::SaveAndUnload(std::string_view path) {
  if (path.empty()) return false;
  const std::lock_guard maintenance(maintenance_);
  const std::unique_lock lock(knowledge_mutex_);
  return !chatmind::SaveAndUnload(*knowledge_, std::string(path));
}

std::string Mind::Core::Reply(ReplyHistory& history, std::string_view text, const ReplyRules& rules,
                              ReplyExplanation* explanation) {
  for (;;) {
    {
      const std::shared_lock lock(knowledge_mutex_);
      if (knowledge_->indexed())
        return ComposeReply(*knowledge_, history, text, rules, explanation);
    }
    // Running out of memory dropped the indexes; they are rebuilt first.
    const std::unique_lock lock(knowledge_mutex_);
    if (!knowledge_->indexed()) knowledge_->Reindex();
  }
}

}  // namespace chatmind
