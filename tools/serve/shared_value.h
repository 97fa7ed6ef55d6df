#ifndef CHATMIND_TOOLS_SERVE_SHARED_VALUE_H_
#define CHATMIND_TOOLS_SERVE_SHARED_VALUE_H_

#include <cstddef>
#include <string>
#include <string_view>

// A conversation's value in Redis, as replicas share it:
// - a token of 16 hexadecimal digits that each write draws afresh (zeros
//   while the conversation is new), which a write checks before it writes;
// - where its state ends, in 8 hexadecimal digits, counted from its start;
// - the stream id of the last step its lines taught, padded with spaces
//   to 40 bytes, so that a script can put another in its place;
// - its Conversation::State (none while the conversation is new);
// - zero bytes, room into which later writes put what a line added to the
//   state: most writes then send a few dozen bytes instead of the whole
//   state, and Redis, which doubles a string it has to grow, never grows
//   the value.
namespace chatmind::serve::shared_value {

constexpr std::size_t kTokenSize = 16;
constexpr std::size_t kEndSize = 8;
constexpr std::size_t kStepSize = 40;
constexpr std::size_t kHeadSize = kTokenSize + kEndSize + kStepSize;

// A head of a value whose state ends at `end`.
std::string Head(std::string_view token, std::size_t end, std::string_view step);

// A value with `state`, and room after it for what later lines add.
std::string Whole(std::string_view token, std::string_view step, std::string_view state);

// The value of a conversation just opened.
std::string Opened();

// A token that no other write of the conversation draws.
std::string NewToken();

// True for bytes that are such a value as far as its head tells: its state
// may still be damaged.
bool WellFormed(std::string_view value);

// The parts of a well-formed value; all but the state are in its head too.
std::string_view TokenOf(std::string_view value);
// The token and the end: what a write checks.
std::string_view CheckedOf(std::string_view value);
std::size_t EndOf(std::string_view value);
std::string_view StepOf(std::string_view value);
std::string_view StateOf(std::string_view value);

}  // namespace chatmind::serve::shared_value

#endif  // CHATMIND_TOOLS_SERVE_SHARED_VALUE_H_
