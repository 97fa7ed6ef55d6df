/*
 * Reference mind and engine that the shipped ones must match byte for byte. Reply normalizes the
 * text, then tries each matcher in a fixed order, and finally learns the pair (previous reply,
 * this text) directly or into pending review. Load appends lists from a file, Save and
 * SaveAndUnload write them, and Forget rebuilds the lists without certain pairs. ReferenceEngine
 * drives one mind with one conversation and cuts its input at the first NUL.
 */
#include "reference/reference_engine.h"

#include <algorithm>
#include <utility>

#include "format/mind_reader.h"
#include "format/mind_writer.h"
#include "io/mind_file.h"
#include "reference/brace_rules.h"
#include "reference/indexed_sentence.h"
#include "reference/paren_rules.h"
#include "reference/plain_lookups.h"

namespace chatmind::reference {
namespace {

// When there is no NUL, find returns npos and substr keeps the whole text.
std::string_view UpToFirstNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Writes `lists` to `path` as a save does; false when the file cannot be
// written. `bytes` gets what was written.
bool WriteSaved(const MindLists& lists, std::string_view path, std::string& bytes) {
  // The lists are serialized into memory first, so `bytes` holds the file image even when
  // ReplaceFile then fails.
  StringSink sink;
  WriteSavedMind(lists, {}, sink);
  bytes = std::move(sink.bytes());
  return ReplaceFile(std::string(path), [&bytes](ByteSink& out) { return out.Write(bytes); }).ok();
}

}  // namespace

// An empty fallback is replaced by kNotUnderstood, so a reply is never left empty by the fallback
// step.
ReferenceMind::ReferenceMind(std::string fallback_reply, bool review)
    : fallback_reply_(fallback_reply.empty() ? std::string(kNotUnderstood)
                                             : std::move(fallback_reply)),
      review_(review) {}

std::string ReferenceMind::Reply(ReferenceConversation& conversation, std::string_view text) {
  text = UpToFirstNul(text);
  // Leading spaces go; a text of nothing else gets no reply.
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  // "   " returns here without touching the history or learning anything. An empty text is not
  // caught here and is normalized to "?".
  if (start > 0 && start == text.size()) return {};
  std::string normalized(text.substr(start));
  const char last = normalized.empty() ? '\0' : normalized.back();
  // Example: "hi" becomes "hi?", while "hi!" is kept as is. Letter case is never changed.
  if (last != '.' && last != '?' && last != '!') normalized.push_back('?');

  const StringList& history = conversation.history;
  // Each step returns an empty string when it finds nothing fresh, which passes control to the
  // next step.
  std::string reply = MatchExactPhrase(lists_, history, normalized);
  if (reply.empty()) reply = MatchIndexedSentence(lists_, history, normalized);
  if (reply.empty()) reply = MatchParenRules(lists_, history, normalized);
  if (reply.empty()) reply = MatchBraceRules(lists_, history, normalized);
  if (reply.empty()) reply = FirstFreshPhrase(lists_.EscapePhrases(), history);
  if (reply.empty()) reply = FirstFreshPhrase(lists_.InitialPhrases(), history);
  if (reply.empty()) {
    reply = fallback_reply_;
    // Clearing the history makes every reply fresh again; afterwards the history holds only the
    // fallback.
    conversation.history.clear();
  }
  // The pair uses the previous reply as its key and the user's normalized text as its reply. It is
  // learned only after this turn's reply has been chosen, so the pair cannot answer the turn that
  // taught it. The first turn teaches nothing.
  if (!conversation.last_reply.empty() &&
      FindPair(conversation.last_reply, normalized, lists_.PhraseKeys(), lists_.PhraseReplies()) ==
          -1) {
    const std::pair<std::string, std::string> pair(conversation.last_reply, normalized);
    if (!review_) {
      lists_.AppendPhrasePair(pair.first, pair.second);
    } else if (std::find(pending_.begin(), pending_.end(), pair) == pending_.end()) {
      pending_.push_back(pair);
    }
  }
  // The fallback also becomes last_reply, so the next turn can learn a pair keyed by it.
  conversation.last_reply = reply;
  conversation.history.push_back(reply);
  return reply;
}

bool ReferenceMind::Load(std::string_view path) {
  if (path.empty()) return false;
  StatusOr<MindLists> read = ReadMindFile(std::string(path));
  if (!read.ok()) return false;
  // Loaded lists are added to the current ones rather than replacing them; a failed read leaves
  // the lists unchanged.
  lists_.Append(std::move(read).value());
  return true;
}

bool ReferenceMind::Save(std::string_view path) {
  std::string bytes;
  if (path.empty() || !WriteSaved(lists_, path, bytes)) return false;
  // Reading back the written bytes makes the in-memory lists match the file's order and content.
  lists_ = ReadMindContent(std::move(bytes));
  return true;
}

bool ReferenceMind::SaveAndUnload(std::string_view path) {
  std::string bytes;
  if (path.empty()) return false;
  if (!WriteSaved(lists_, path, bytes)) {
    // A failed write still leaves the lists in save order, as the C interface expects.
    ReorderForSave(lists_);
    return false;
  }
  lists_.Clear();
  return true;
}

std::size_t ReferenceMind::Forget(std::string_view key, std::string_view reply) {
  const TextList& keys = lists_.PhraseKeys();
  const TextList& replies = lists_.PhraseReplies();
  // Only the lists numbered below kFileBackedLists are carried over; the phrase pairs and the
  // sentence index are rebuilt below.
  MindLists kept;
  for (std::size_t l = 0; l < kFileBackedLists; ++l) {
    const auto name = static_cast<ListName>(l);
    if (name == ListName::kPhraseKeys || name == ListName::kPhraseReplies) continue;
    for (std::string_view text : lists_[name]) kept[name].push_back(text);
  }
  // Maps an old pair position to its new one, or to -1 for a forgotten pair. Example: keys {a, b,
  // a}, replies {x, y, x}, forgetting (a, x) gives {-1, 0, -1} and a count of 2.
  std::vector<std::ptrdiff_t> new_position(keys.size(), -1);
  std::size_t forgotten = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key && replies[i] == reply) {
      ++forgotten;
      continue;
    }
    new_position[i] = static_cast<std::ptrdiff_t>(kept.PhraseKeys().size());
    kept.AppendPhrasePair(keys[i], replies[i]);
  }
  // Each entry stands in its own pair's key, which is kept.
  for (IndexEntry entry : lists_.SentenceIndex()) {
    if (entry.position() >= keys.size()) {
      // An entry past the old pairs moves down by the number forgotten: with 5 pairs and 2
      // forgotten, position 7 becomes 5.
      entry.MoveTo(entry.position() - forgotten);
    } else if (new_position[entry.position()] >= 0) {
      entry.MoveTo(static_cast<std::size_t>(new_position[entry.position()]));
    } else {
      continue;
    }
    kept.SentenceIndex().push_back(entry);
  }
  // `keys` and `replies` refer into lists_, so lists_ is replaced only after its last use.
  lists_ = std::move(kept);
  return forgotten;
}

void ReferenceMind::Approve(std::size_t index) {
  // The pair is copied before the erase, which would otherwise invalidate it. `index` must be
  // below pending().size().
  const auto [key, reply] = pending_[index];
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
  if (FindPair(key, reply, lists_.PhraseKeys(), lists_.PhraseReplies()) == -1) {
    lists_.AppendPhrasePair(key, reply);
  }
}

void ReferenceMind::Reject(std::size_t index) {
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string ReferenceEngine::GetReplyTo(std::string_view text) {
  return mind_.Reply(conversation_, text);
}

bool ReferenceEngine::LoadMind(std::string_view path) { return mind_.Load(UpToFirstNul(path)); }

// The engine's save empties the mind on success, as the C interface does. A path that is empty or
// starts with a NUL fails.
bool ReferenceEngine::SaveMind(std::string_view path) {
  return mind_.SaveAndUnload(UpToFirstNul(path));
}

}  // namespace chatmind::reference
