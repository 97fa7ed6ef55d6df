#ifndef CHATMIND_SRC_BASE_CRC32_H_
#define CHATMIND_SRC_BASE_CRC32_H_

#include <cstdint>
#include <string_view>

namespace chatmind {

// CRC-32 of `bytes` as zlib computes it (the reflected polynomial
// 0xEDB88320): the checksum that stored conversation states carry.
std::uint32_t Crc32(std::string_view bytes);

}  // namespace chatmind

#endif  // CHATMIND_SRC_BASE_CRC32_H_
