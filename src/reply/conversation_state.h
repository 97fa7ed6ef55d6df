#ifndef CHATMIND_REPLY_CONVERSATION_STATE_H_
#define CHATMIND_REPLY_CONVERSATION_STATE_H_

#include <string>
#include <string_view>

#include "chatmind/status.hpp"
#include "reply/reply_history.h"

namespace chatmind {

// A conversation's state as bytes: its history in order, whose last reply
// is its LastReply. The bytes carry a mark, a version and a checksum, so
// that bytes from anywhere else are told apart.
std::string EncodeConversationState(const ReplyHistory& history);

// Reads bytes that EncodeConversationState wrote into `history`. Bytes
// that are no such state fail with kCorruption and a message that says
// why ("not a conversation state: its checksum does not match: ..."), and
// `history` is then unchanged. Never reads past `bytes`, and allocates no more
// than they could hold.
Status DecodeConversationState(std::string_view bytes, ReplyHistory& history);

}  // namespace chatmind

#endif  // CHATMIND_REPLY_CONVERSATION_STATE_H_
