/*
 * Holds the mind's lists and the index of phrase-key sentences, and keeps them aligned as pairs
 * are appended, merged or removed. IndexEntry packs a sentence as 32-bit offset, size and pair
 * position; MindLists renumbers those positions whenever pairs shift, so each entry still finds
 * its key. Append and AppendPhrasePairs reserve room before copying anything.
 */
#include "format/mind_lists.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "base/release.h"

namespace chatmind {

IndexEntry::IndexEntry(std::size_t offset, std::size_t size, std::size_t position)
    : offset_(static_cast<std::uint32_t>(offset)),
      size_(static_cast<std::uint32_t>(size)),
      position_(Narrow(position)) {
  // The check runs on the unnarrowed sizes after the casts; writing the sum test as a subtraction
  // keeps offset + size from wrapping.
  if (offset > UINT32_MAX || size > UINT32_MAX - offset) throw std::bad_alloc();
}

void MindLists::AppendPhrasePair(std::string_view key, std::string_view reply) {
  const PhrasePair pair{key, reply};
  AppendPhrasePairs({&pair, 1});
}

void MindLists::AppendPhrasePairs(std::span<const PhrasePair> pairs) {
  TextList& keys = (*this)[ListName::kPhraseKeys];
  TextList& replies = (*this)[ListName::kPhraseReplies];
  std::size_t key_bytes = 0;
  std::size_t reply_bytes = 0;
  for (const PhrasePair& pair : pairs) {
    key_bytes += pair.key.size();
    reply_bytes += pair.reply.size();
  }
  // Both lists get room for every pair before either grows, so a std::bad_alloc leaves them with
  // equal lengths.
  keys.Reserve(pairs.size(), key_bytes);
  replies.Reserve(pairs.size(), reply_bytes);
  for (const PhrasePair& pair : pairs) {
    keys.push_back(pair.key);
    replies.push_back(pair.reply);
  }
}

void MindLists::Append(MindLists&& staged) {
  // Staged entries count from staged pair 0; with three pairs here, a staged entry at 0 becomes 3.
  const std::size_t first_position = PhraseReplies().size();
  for (std::size_t i = 0; i < kFileBackedLists; ++i) {
    // Empty lists are skipped, since they take the staged list whole by move.
    if (!lists_[i].empty()) lists_[i].ReserveFor(staged.lists_[i]);
  }
  if (!sentence_index_.empty()) {
    sentence_index_.reserve(sentence_index_.size() + staged.sentence_index_.size());
  }
  // With the room reserved, nothing below allocates; an empty list simply
  // takes the staged one.
  for (IndexEntry& entry : staged.sentence_index_) {
    entry.MoveTo(entry.position() + first_position);
  }
  for (std::size_t i = 0; i < kFileBackedLists; ++i) {
    if (lists_[i].empty()) {
      lists_[i] = std::move(staged.lists_[i]);
    } else {
      lists_[i].Append(staged.lists_[i]);
    }
  }
  if (sentence_index_.empty()) {
    sentence_index_ = std::move(staged.sentence_index_);
  } else {
    sentence_index_.insert(sentence_index_.end(), staged.sentence_index_.begin(),
                           staged.sentence_index_.end());
  }
  // What was copied goes now, before the caller indexes what it appended.
  staged.Clear();
}

void MindLists::Clear() {
  for (TextList& list : lists_) list.clear();
  ReleaseMemory(sentence_index_);
}

MindLists MindLists::Without(std::string_view key, std::string_view reply,
                             std::size_t& removed) const {
  MindLists copy = *this;
  const TextList& keys = PhraseKeys();
  const TextList& replies = PhraseReplies();
  // Where each pair goes, and how many were removed before each position.
  std::vector<std::size_t> removed_before(keys.size() + 1, 0);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const bool gone = keys[i] == key && replies[i] == reply;
    removed_before[i + 1] = removed_before[i] + (gone ? 1 : 0);
  }
  removed = removed_before.back();
  if (removed == 0) return copy;
  const auto kept = [&](std::size_t i) { return removed_before[i + 1] == removed_before[i]; };
  copy[ListName::kPhraseKeys].Filter(kept);
  copy[ListName::kPhraseReplies].Filter(kept);
  std::vector<IndexEntry>& entries = copy.SentenceIndex();
  std::size_t out = 0;
  for (const IndexEntry& entry : entries) {
    // Entries of removed pairs are dropped; entries at positions past the keys are kept, shifted
    // by the total removed through the std::min clamp.
    if (entry.position() < keys.size() && !kept(entry.position())) continue;
    const std::size_t before = removed_before[std::min(entry.position(), keys.size())];
    entries[out] = entry;
    entries[out++].MoveTo(entry.position() - before);
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(out), entries.end());
  return copy;
}

}  // namespace chatmind
