#ifndef CHATMIND_TEXT_TEXT_LIST_H_
#define CHATMIND_TEXT_TEXT_LIST_H_

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/packed_view.h"

namespace chatmind {

// What keeps alive a block of bytes that texts of one or more TextLists
// view, such as the whole content of a loaded file. The bytes never change
// once shared.
using TextBlock = std::shared_ptr<const void>;

// An ordered list of Windows-1251 byte strings (duplicates allowed), stored
// compactly: each element is a view into a block that the list keeps alive,
// either a block shared with other lists or the list's own copy of the
// text. An element costs its view (PackedView) and its bytes, nothing
// more; no text is 4 GiB long.
class TextList {
 public:
  // Gives each element as a std::string_view.
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    Iterator() = default;
    explicit Iterator(const PackedView* at) : at_(at) {}

    std::string_view operator*() const { return at_->view(); }
    std::string_view operator[](difference_type n) const { return at_[n].view(); }
    Iterator& operator++() { return ++at_, *this; }
    Iterator operator++(int) { return Iterator(at_++); }
    Iterator& operator--() { return --at_, *this; }
    Iterator operator--(int) { return Iterator(at_--); }
    Iterator& operator+=(difference_type n) { return at_ += n, *this; }
    Iterator& operator-=(difference_type n) { return at_ -= n, *this; }
    friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
    friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
    friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(Iterator a, Iterator b) { return a.at_ - b.at_; }
    friend bool operator==(Iterator a, Iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(Iterator a, Iterator b) { return a.at_ <=> b.at_; }

   private:
    const PackedView* at_ = nullptr;
  };

  // The elements in a new order, as ReorderedViews gives them.
  using Order = std::vector<PackedView>;

  TextList() = default;
  // Copies each text.
  TextList(std::initializer_list<std::string_view> texts);
  // A copy shares the blocks of `other` but copies texts appended later to
  // blocks of its own.
  TextList(const TextList& other);
  TextList& operator=(const TextList& other);
  TextList(TextList&&) noexcept = default;
  TextList& operator=(TextList&&) noexcept = default;

  std::size_t size() const { return views_.size(); }
  bool empty() const { return views_.empty(); }
  std::string_view operator[](std::size_t i) const { return views_[i].view(); }
  std::string_view back() const { return views_.back().view(); }
  Iterator begin() const { return Iterator(views_.data()); }
  Iterator end() const { return Iterator(views_.data() + views_.size()); }

  // Appends a copy of `text`.
  void push_back(std::string_view text);

  // Appends `text`, which must lie within `block`. Throws std::bad_alloc,
  // changing nothing, when memory runs out or the text is 4 GiB long.
  void AppendShared(std::string_view text, const TextBlock& block);

  // Appends the elements of `other`, sharing its blocks.
  void Append(const TextList& other);

  // Makes room for Append(other), so that it cannot run out of memory.
  // Throws std::bad_alloc, leaving the list unchanged.
  void ReserveFor(const TextList& other);

  // Makes room for `count` more elements holding `bytes` bytes of copied
  // text in all, so that appending them cannot run out of memory. Throws
  // std::bad_alloc, leaving the list unchanged.
  void Reserve(std::size_t count, std::size_t bytes);

  // Returns the elements in a new order: at position i the one at
  // `source(i)`, which must be a permutation of the positions.
  template <class Source>
  Order ReorderedViews(Source&& source) const {
    Order reordered(views_.size());
    for (std::size_t i = 0; i < views_.size(); ++i) reordered[i] = views_[source(i)];
    return reordered;
  }

  // Keeps the elements at the positions that `keep(i)` takes, in order.
  template <class Keep>
  void Filter(Keep&& keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < views_.size(); ++i) {
      if (keep(i)) views_[kept++] = views_[i];
    }
    views_.resize(kept);
  }

  // Takes `views`, the list's own elements in a new order (as ReorderedViews
  // gives them), as the list's elements.
  void SetOrder(Order&& views) noexcept { views_.swap(views); }

  void clear();

  friend bool operator==(const TextList& a, const TextList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void KeepBlock(const TextBlock& block);

  std::vector<PackedView> views_;
  std::vector<TextBlock> blocks_;
  // The block that copied texts go to, written only past own_used_ and by
  // this list alone, so that the bytes already viewed never change.
  std::shared_ptr<std::string> own_;
  std::size_t own_used_ = 0;
};

}  // namespace chatmind

#endif  // CHATMIND_TEXT_TEXT_LIST_H_
