#ifndef CHATMIND_TEXT_SAME_BYTES_H_
#define CHATMIND_TEXT_SAME_BYTES_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace chatmind {

// Whether `a` and `b` hold the same bytes, as a == b tells. Texts of up to
// sixteen bytes, such as the words that loading a mind looks up by the
// million, are compared as two overlapping pairs of eight-byte or
// four-byte loads instead of through a call to memcmp.
inline bool SameBytes(std::string_view a, std::string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  if (size > 16) return std::memcmp(a.data(), b.data(), size) == 0;
  const auto load = [](const char* at, std::size_t bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, bytes);
    return value;
  };
  if (size >= 8) {
    return ((load(a.data(), 8) ^ load(b.data(), 8)) |
            (load(a.data() + size - 8, 8) ^ load(b.data() + size - 8, 8))) == 0;
  }
  if (size >= 4) {
    return ((load(a.data(), 4) ^ load(b.data(), 4)) |
            (load(a.data() + size - 4, 4) ^ load(b.data() + size - 4, 4))) == 0;
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace chatmind

#endif  // CHATMIND_TEXT_SAME_BYTES_H_
