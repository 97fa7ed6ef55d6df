#ifndef CHATMIND_TEXT_BYTE_HASH_H_
#define CHATMIND_TEXT_BYTE_HASH_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace chatmind {

// A fast hash of a byte string for the engine's own tables, eight bytes at
// a time: loading a mind hashes every word and every phrase. The same on
// every platform of one build; never stored.
inline std::uint64_t HashBytes(std::string_view bytes) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  const auto mix = [](std::uint64_t value) {
    value ^= value >> 32;
    value *= 0xD6E8FEB86659FD93u;
    value ^= value >> 32;
    return value;
  };
  std::uint64_t hash = bytes.size() * kMultiplier;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; left -= 8, at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    hash = (hash ^ mix(word * kMultiplier)) * kMultiplier;
  }
  if (left > 0) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < left; ++i) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    }
    hash = (hash ^ mix(word * kMultiplier)) * kMultiplier;
  }
  return mix(hash);
}

}  // namespace chatmind

#endif  // CHATMIND_TEXT_BYTE_HASH_H_
