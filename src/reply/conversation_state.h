#ifndef CHATMIND_REPLY_CONVERSATION_STATE_H_
#define CHATMIND_REPLY_CONVERSATION_STATE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "chatmind/status.hpp"
#include "reply/reply_history.h"

namespace chatmind {

// A conversation's state as bytes: its history in order, whose last reply
// is its LastReply. The bytes carry a mark, a version and a checksum, so
// that bytes from anywhere else are told apart.
std::string EncodeConversationState(const ReplyHistory& history);

// Bytes that, appended to the state of `history` as it was when it held
// its first `from` replies (or to such bytes with more appended), make a
// state of `history` as it is: its later replies only, so that a state
// kept elsewhere grows by what a line added instead of being written
// whole. Empty when `from` is its size. The replies before must be the
// same ones (see ReplyHistory::lineage), and `from` at most its size.
std::string EncodeConversationStateSince(const ReplyHistory& history, std::size_t from);

// Reads bytes that EncodeConversationState wrote, with any that
// EncodeConversationStateSince wrote after them, into `history`. Bytes
// that are no such state fail with kCorruption and a message that says
// why ("not a conversation state: its checksum does not match: ..."), and
// `history` is then unchanged. Never reads past `bytes`, and allocates no more
// than they could hold.
Status DecodeConversationState(std::string_view bytes, ReplyHistory& history);

}  // namespace chatmind

#endif  // CHATMIND_REPLY_CONVERSATION_STATE_H_
