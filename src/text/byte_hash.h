#ifndef CHATMIND_TEXT_BYTE_HASH_H_
#define CHATMIND_TEXT_BYTE_HASH_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace chatmind {

namespace byte_hash_internal {

inline constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;

inline std::uint64_t Mix(std::uint64_t value) {
  value ^= value >> 32;
  value *= 0xD6E8FEB86659FD93u;
  value ^= value >> 32;
  return value;
}

}  // namespace byte_hash_internal

// A fast hash of a byte string for the engine's own tables, eight bytes at
// a time: loading a mind hashes every word and every phrase. The same on
// every platform of one build; never stored.
inline std::uint64_t HashBytes(std::string_view bytes) {
  using byte_hash_internal::kMultiplier;
  using byte_hash_internal::Mix;
  const auto load = [](const char* at, std::size_t size) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, size);
    return word;
  };
  const char* at = bytes.data();
  const std::size_t size = bytes.size();
  std::uint64_t hash = size * kMultiplier;
  // The last block overlaps the one before rather than being read byte by
  // byte; short texts are read as two overlapping halves.
  if (size >= 8) {
    for (std::size_t done = 0; done + 8 < size; done += 8) {
      hash = (hash ^ Mix(load(at + done, 8) * kMultiplier)) * kMultiplier;
    }
    return Mix(hash ^ Mix(load(at + size - 8, 8) * kMultiplier));
  }
  std::uint64_t word = 0;
  if (size >= 4) {
    word = load(at, 4) | load(at + size - 4, 4) << 32;
  } else if (size > 0) {
    word = static_cast<std::uint64_t>(static_cast<unsigned char>(at[0])) << 16 |
           static_cast<std::uint64_t>(static_cast<unsigned char>(at[size / 2])) << 8 |
           static_cast<unsigned char>(at[size - 1]);
  }
  return Mix(hash ^ Mix(word * kMultiplier));
}

// A hash of a number, such as a word packed into one, for the same
// tables.
inline std::uint64_t HashNumber(std::uint64_t value) {
  return byte_hash_internal::Mix(value * byte_hash_internal::kMultiplier);
}

}  // namespace chatmind

#endif  // CHATMIND_TEXT_BYTE_HASH_H_
