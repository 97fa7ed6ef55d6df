/*
 * Builds and reads the bytes of a conversation's shared value. Head lays out the fixed 64-byte
 * head, Whole puts a state and zero-filled room behind it, and Opened is a head alone. The readers
 * take a value apart at fixed offsets, so WellFormed must accept a value before EndOf or StateOf
 * are trusted on it.
 */
#include "shared_value.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>

#include "conversation_id.h"
#include "replication.h"

namespace chatmind::serve::shared_value {
namespace {

// Room for a few lines of a long conversation: more would save Redis
// more bytes of whole states, and cost it memory in every value. A state
// that runs out of it is written whole again, with new room.
constexpr std::size_t kLeastRoom = 128;
// For a 2000-byte state the room is 250 bytes; for a 500-byte state, whose eighth is 62, it is the
// least room, 128.
std::size_t RoomFor(std::size_t state_size) { return std::max(kLeastRoom, state_size / 8); }

// Fails unless all eight bytes after the token are hex digits. It reads the head without a bounds
// check, so the value must hold at least kHeadSize bytes.
bool ParseEnd(std::string_view value, std::size_t& end) {
  const char* first = value.data() + kTokenSize;
  const char* last = first + kEndSize;
  const auto [stop, error] = std::from_chars(first, last, end, 16);
  return error == std::errc() && stop == last;
}

}  // namespace

std::string Head(std::string_view token, std::size_t end, std::string_view step) {
  char digits[kEndSize + 1];
  std::snprintf(digits, sizeof digits, "%08zx", end);
  std::string head;
  head.reserve(kHeadSize);
  head.append(token);
  head.append(digits, kEndSize);
  head.append(step);
  // Pads the step with spaces to the head's full size, and StepOf strips them again; a longer
  // token or step would be cut off here.
  head.resize(kHeadSize, ' ');
  return head;
}

std::string Whole(std::string_view token, std::string_view step, std::string_view state) {
  const std::size_t room = RoomFor(state.size());
  // The end counts from the start of the value: a 500-byte state ends at 564, written "00000234",
  // and the value is 692 bytes with its room.
  std::string value = Head(token, kHeadSize + state.size(), step);
  value.reserve(kHeadSize + state.size() + room);
  value.append(state);
  value.append(room, '\0');
  return value;
}

std::string Opened() { return Head(std::string(kTokenSize, '0'), kHeadSize, "0-0"); }

std::string NewToken() {
  // Each thread has its own generator, seeded once from a random conversation id, so draws need no
  // lock.
  thread_local std::mt19937_64 random = [] {
    const std::string seed = ConversationId::Random().Text();
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937_64(sequence);
  }();
  char text[kTokenSize + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
  return std::string(text, kTokenSize);
}

bool WellFormed(std::string_view value) {
  std::size_t end = 0;
  // The size test comes first because ParseEnd reads the head unchecked.
  return value.size() >= kHeadSize && ParseEnd(value, end) && end >= kHeadSize &&
         end <= value.size() && StreamId::Parse(StepOf(value));
}

std::string_view TokenOf(std::string_view value) { return value.substr(0, kTokenSize); }

std::string_view CheckedOf(std::string_view value) {
  return value.substr(0, kTokenSize + kEndSize);
}

std::size_t EndOf(std::string_view value) {
  std::size_t end = 0;
  ParseEnd(value, end);
  return end;
}

std::string_view StepOf(std::string_view value) {
  const std::string_view step = value.substr(kTokenSize + kEndSize, kStepSize);
  // With no space in the field, the whole 40 bytes are the step.
  return step.substr(0, step.find(' '));
}

std::string_view StateOf(std::string_view value) {
  return value.substr(kHeadSize, EndOf(value) - kHeadSize);
}

}  // namespace chatmind::serve::shared_value
