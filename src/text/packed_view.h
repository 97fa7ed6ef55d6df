#ifndef CHATMIND_TEXT_PACKED_VIEW_H_
#define CHATMIND_TEXT_PACKED_VIEW_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace chatmind {

// A view of a text in 12 bytes where std::string_view takes 16 (on 64-bit
// targets): the pointer is kept at 4-byte alignment beside a 32-bit size. A
// mind of a million pairs holds two million of them.
class PackedView {
 public:
  PackedView() = default;
  // `text` must be shorter than 4 GiB.
  explicit PackedView(std::string_view text) : size_(static_cast<std::uint32_t>(text.size())) {
    const char* data = text.data();
    std::memcpy(data_, &data, sizeof data);
  }

  std::string_view view() const {
    const char* data;
    std::memcpy(&data, data_, sizeof data);
    return {data, size_};
  }

 private:
  std::uint32_t size_ = 0;
  unsigned char data_[sizeof(const char*)] = {};
};

}  // namespace chatmind

#endif  // CHATMIND_TEXT_PACKED_VIEW_H_
