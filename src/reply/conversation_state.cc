#include "reply/conversation_state.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "base/crc32.h"

namespace chatmind {
namespace {

constexpr std::string_view kMark = "CMCS";
constexpr char kVersion = 1;
constexpr std::size_t kChecksumBytes = 4;

void AppendNumber(std::string& out, std::uint64_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

// Reads what AppendNumber wrote from the front of `in`.
bool TakeNumber(std::string_view& in, std::uint64_t& n) {
  n = 0;
  for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

}  // namespace

std::string EncodeConversationState(const ReplyHistory& history) {
  const std::vector<std::string_view> replies = history.Replies();
  // Each number takes at most ten bytes.
  std::size_t size = kMark.size() + 1 + 10 + kChecksumBytes;
  for (const std::string_view reply : replies) size += 10 + reply.size();
  std::string out;
  out.reserve(size);
  out = kMark;
  out.push_back(kVersion);
  AppendNumber(out, replies.size());
  for (const std::string_view reply : replies) {
    AppendNumber(out, reply.size());
    out.append(reply);
  }
  const std::uint32_t crc = Crc32(out);
  for (std::size_t i = 0; i < kChecksumBytes; ++i) out.push_back(static_cast<char>(crc >> (8 * i)));
  return out;
}

Status DecodeConversationState(std::string_view bytes, ReplyHistory& history) {
  const auto no_state = [](const char* why) {
    return Status::Corruption(std::string("not a conversation state: ") + why);
  };
  if (bytes.size() < kMark.size() + 1 + kChecksumBytes || !bytes.starts_with(kMark)) {
    return no_state("it does not begin as a conversation state does");
  }
  std::string_view body = bytes.substr(0, bytes.size() - kChecksumBytes);
  std::uint32_t stored = 0;
  for (std::size_t i = 0; i < kChecksumBytes; ++i) {
    stored |= static_cast<std::uint32_t>(static_cast<unsigned char>(body.end()[i])) << (8 * i);
  }
  if (Crc32(body) != stored)
    return no_state("its checksum does not match: the bytes are damaged or cut");
  body.remove_prefix(kMark.size());
  if (body.front() != kVersion) return no_state("it was written by another version");
  body.remove_prefix(1);
  std::uint64_t count = 0;
  if (!TakeNumber(body, count)) return no_state("its count of replies is cut");
  ReplyHistory read;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t length = 0;
    if (!TakeNumber(body, length) || length > body.size()) return no_state("a reply is cut");
    const std::string_view reply = body.substr(0, static_cast<std::size_t>(length));
    body.remove_prefix(static_cast<std::size_t>(length));
    if (reply.empty()) return no_state("it holds an empty reply");
    if (read.Contains(reply)) return no_state("it holds a reply twice");
    read.Add(reply);
  }
  if (!body.empty()) return no_state("bytes follow its last reply");
  history = std::move(read);
  return {};
}

}  // namespace chatmind
