/*
 * Implements the TextList members that append, copy and clear. Copied texts are written into the
 * own_ block, which grows by doubling up to a cap, while shared texts only add their block to
 * blocks_, once each. Reserve and ReserveFor allocate everything an append will need up front, so
 * a throw happens before the list changes. A copy keeps the source's own_ as a plain kept block,
 * so two lists never write into the same block.
 */
#include "text/text_list.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "base/release.h"

namespace chatmind {
namespace {

// The first own block holds max(bytes, 256) bytes, since Reserve doubles a notional 128. Later
// blocks are 512, then 1024 and so on, up to kLargestOwnBlock.
constexpr std::size_t kFirstOwnBlock = 256;
// Past this size, copied texts go to blocks of this size, so that one long
// text does not make every later block long too.
constexpr std::size_t kLargestOwnBlock = 1 << 20;

// A text a PackedView can hold.
std::string_view Packable(std::string_view text) {
  if (text.size() > UINT32_MAX) throw std::bad_alloc();
  return text;
}

template <class T>
void ReserveGeometric(std::vector<T>& items, std::size_t extra) {
  const std::size_t needed = items.size() + extra;
  // Doubling the capacity keeps a run of single appends amortised constant.
  if (needed > items.capacity()) items.reserve(std::max(needed, 2 * items.capacity()));
}

}  // namespace

TextList::TextList(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) push_back(text);
}

TextList::TextList(const TextList& other) : views_(other.views_), blocks_(other.blocks_) {
  if (other.own_) blocks_.push_back(other.own_);
}

TextList& TextList::operator=(const TextList& other) {
  // The temporary shares the blocks, and the move assignment swaps it in. A self-assignment is
  // skipped.
  if (this != &other) *this = TextList(other);
  return *this;
}

void TextList::push_back(std::string_view text) {
  // Packable and Reserve can throw before anything changes. An empty text needs no bytes, so own_
  // may still be null here.
  Reserve(1, Packable(text).size());
  if (text.empty()) {
    views_.emplace_back();
    return;
  }
  char* start = own_->data() + own_used_;
  std::copy(text.begin(), text.end(), start);
  own_used_ += text.size();
  views_.emplace_back(std::string_view(start, text.size()));
}

void TextList::AppendShared(std::string_view text, const TextBlock& block) {
  Packable(text);
  ReserveGeometric(views_, 1);
  KeepBlock(block);
  views_.emplace_back(text);
}

void TextList::Append(const TextList& other) {
  ReserveFor(other);
  for (const TextBlock& block : other.blocks_) KeepBlock(block);
  if (other.own_) KeepBlock(other.own_);
  views_.insert(views_.end(), other.views_.begin(), other.views_.end());
}

void TextList::ReserveFor(const TextList& other) {
  ReserveGeometric(views_, other.size());
  ReserveGeometric(blocks_, other.blocks_.size() + 1);
}

void TextList::Reserve(std::size_t count, std::size_t bytes) {
  ReserveGeometric(views_, count);
  ReserveGeometric(blocks_, 2);
  if (bytes == 0 || (own_ && own_->size() - own_used_ >= bytes)) return;
  // A fresh block: the old one keeps its bytes, and the views into them.
  const std::size_t previous = own_ ? own_->size() : kFirstOwnBlock / 2;
  auto block = std::make_shared<std::string>(
      std::max(bytes, std::min(2 * previous, kLargestOwnBlock)), '\0');
  ReserveGeometric(blocks_, 1);
  // The old block moves to blocks_, so views into it stay valid.
  if (own_) blocks_.push_back(std::move(own_));
  own_ = std::move(block);
  own_used_ = 0;
}

void TextList::clear() {
  ReleaseMemory(views_);
  ReleaseMemory(blocks_);
  own_.reset();
  own_used_ = 0;
}

void TextList::KeepBlock(const TextBlock& block) {
  if (block == own_) return;
  // The search starts from the back, where the most recently kept blocks are.
  if (std::find(blocks_.rbegin(), blocks_.rend(), block) != blocks_.rend()) return;
  blocks_.push_back(block);
}

}  // namespace chatmind
