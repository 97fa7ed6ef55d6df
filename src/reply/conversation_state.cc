/*
 * Turns a reply history into framed bytes and reads them back. A full state is one frame under
 * kMark holding every reply. EncodeConversationStateSince writes a frame under kLaterMark with
 * only the replies from a given index, to be appended after the full state. A frame holds the
 * mark, a version byte, the reply count and each reply as a length and its bytes, with numbers as
 * 7-bit groups, then a CRC-32 of all of that, low byte first. Decoding reads the first frame and
 * every later one into a fresh history, and replaces the caller's only when all of them check out.
 */
#include "reply/conversation_state.h"

#include <cstdint>
#include <utility>

#include "base/crc32.h"

namespace chatmind {
namespace {

// A state is a whole history's frame, then frames of the replies added
// after it, each with its own mark, version and checksum.
constexpr std::string_view kMark = "CMCS";
constexpr std::string_view kLaterMark = "CMCL";
// TakeFrame rejects a frame whose version byte differs from this one.
constexpr char kVersion = 1;
constexpr std::size_t kChecksumBytes = 4;

void AppendNumber(std::string& out, std::uint64_t n) {
  // Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300
  // becomes 0xAC 0x02.
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

// Reads what AppendNumber wrote from the front of `in`.
bool TakeNumber(std::string_view& in, std::uint64_t& n) {
  n = 0;
  // At most ten bytes are read (shifts 0 to 63). Input that ends, or a tenth byte that still has
  // its high bit set, returns false.
  for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// The frame of the replies of `history` from reply `from` on.
std::string Frame(std::string_view mark, const ReplyHistory& history, std::size_t from) {
  // Each number takes at most ten bytes.
  std::size_t size = mark.size() + 1 + 10 + kChecksumBytes;
  // The reserved size allows ten bytes for each reply's length.
  for (std::size_t i = from; i < history.size(); ++i) size += 10 + history.Text(i).size();
  std::string out;
  out.reserve(size);
  out = mark;
  out.push_back(kVersion);
  // The count is of the replies from `from` on, not of the whole history.
  AppendNumber(out, history.size() - from);
  for (std::size_t i = from; i < history.size(); ++i) {
    const std::string_view reply = history.Text(i);
    AppendNumber(out, reply.size());
    out.append(reply);
  }
  const std::uint32_t crc = Crc32(out);
  for (std::size_t i = 0; i < kChecksumBytes; ++i) out.push_back(static_cast<char>(crc >> (8 * i)));
  return out;
}

Status NoState(const char* why) {
  return Status::Corruption(std::string("not a conversation state: ") + why);
}

// Adds the replies of the frame at the front of `bytes`, which begins with
// `mark`, to `history`, and takes the frame off `bytes`.
Status TakeFrame(std::string_view mark, std::string_view& bytes, ReplyHistory& history) {
  std::string_view body = bytes;
  body.remove_prefix(mark.size());
  if (body.empty()) return NoState("it is cut");
  if (body.front() != kVersion) return NoState("it was written by another version");
  body.remove_prefix(1);
  std::uint64_t count = 0;
  if (!TakeNumber(body, count)) return NoState("its count of replies is cut");
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t length = 0;
    // The length is checked against the bytes left before substr, so a length beyond the input is
    // rejected.
    if (!TakeNumber(body, length) || length > body.size()) return NoState("a reply is cut");
    const std::string_view reply = body.substr(0, static_cast<std::size_t>(length));
    body.remove_prefix(static_cast<std::size_t>(length));
    if (reply.empty()) return NoState("it holds an empty reply");
    // `history` already holds the replies of earlier frames, so a reply repeated across frames is
    // rejected too.
    if (history.Contains(reply)) return NoState("it holds a reply twice");
    history.Add(reply);
  }
  if (body.size() < kChecksumBytes) return NoState("its checksum is cut");
  // `framed` is the bytes from the mark through the last reply, which is exactly what the checksum
  // covers.
  const std::size_t framed = bytes.size() - body.size();
  std::uint32_t stored = 0;
  for (std::size_t i = 0; i < kChecksumBytes; ++i) {
    stored |= static_cast<std::uint32_t>(static_cast<unsigned char>(body[i])) << (8 * i);
  }
  if (Crc32(bytes.substr(0, framed)) != stored) {
    return NoState("its checksum does not match: the bytes are damaged or cut");
  }
  // Removes the frame and its checksum, leaving any next frame at the front.
  bytes.remove_prefix(framed + kChecksumBytes);
  return {};
}

}  // namespace

std::string EncodeConversationState(const ReplyHistory& history) {
  return Frame(kMark, history, 0);
}

std::string EncodeConversationStateSince(const ReplyHistory& history, std::size_t from) {
  // With no new replies, the result is an empty string rather than an empty frame.
  if (from == history.size()) return {};
  return Frame(kLaterMark, history, from);
}

Status DecodeConversationState(std::string_view bytes, ReplyHistory& history) {
  if (!bytes.starts_with(kMark)) return NoState("it does not begin as a conversation state does");
  // Replies are read into `read`, so any error leaves the caller's history unchanged.
  ReplyHistory read;
  if (Status taken = TakeFrame(kMark, bytes, read); !taken.ok()) return taken;
  while (!bytes.empty()) {
    if (!bytes.starts_with(kLaterMark)) return NoState("bytes follow its last reply");
    if (Status taken = TakeFrame(kLaterMark, bytes, read); !taken.ok()) return taken;
  }
  history = std::move(read);
  return {};
}

}  // namespace chatmind
