/*
 * Gives C hosts a Conversation. Each call checks its pointers with Require inside Guarded,
 * converts the host's text to engine bytes with ToEngine, runs the engine and converts the answer
 * back with ToHost. The converted answer goes into a string owned by the chatmind_conversation
 * handle. Pointers handed back for replies, state and explanations point into that handle. They
 * stay valid until the next call that refills the same field, or until the handle is freed. A
 * conversation starts with its mind's encoding, and set_encoding then changes it for this
 * conversation only.
 */
#include <string>

#include "c/explanation.h"
#include "c/mind.h"
#include "c/result.h"
#include "c/text.h"

using chatmind::c_interface::CheckedEncoding;
using chatmind::c_interface::ExplanationTexts;
using chatmind::c_interface::Guarded;
using chatmind::c_interface::Require;
using chatmind::c_interface::ThrowIfFailed;
using chatmind::c_interface::ToEngine;
using chatmind::c_interface::ToHost;

// A conversation as a C host holds it, with the texts it has handed out.
struct chatmind_conversation {
  // The encoding is a copied value, so changing it here leaves the mind and its other
  // conversations as they are.
  explicit chatmind_conversation(chatmind_mind& mind)
      : conversation(mind.mind), encoding(mind.encoding) {}

  chatmind::Conversation conversation;
  chatmind_encoding encoding;
  std::string reply;           // the last reply, in `encoding`
  std::u16string reply_utf16;  // the last reply in UTF-16, when asked so
  // Holds the bytes of the last State() call, so the pointer that chatmind_conversation_state
  // returns stays valid until the next such call.
  std::string state;
  // Describe and Summarize fill separate fields, so an explanation and a summary can be held at
  // the same time.
  ExplanationTexts explanation;
};

extern "C" {

chatmind_status chatmind_conversation_new(chatmind_mind* mind, chatmind_conversation** conversation,
                                          chatmind_error* error) {
  // On any failure, including bad_alloc from new, Guarded reports through `error` and
  // *conversation is left as it was.
  return Guarded(error, [&] {
    Require(mind, "mind");
    Require(conversation, "conversation");
    *conversation = new chatmind_conversation(*mind);
  });
}

// Deleting NULL does nothing, so freeing a NULL handle is allowed.
void chatmind_conversation_free(chatmind_conversation* conversation) { delete conversation; }

chatmind_status chatmind_conversation_set_encoding(chatmind_conversation* conversation,
                                                   int encoding, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(conversation, "conversation");
    // An unknown value throws before the assignment, so the previous encoding stays in place.
    conversation->encoding = CheckedEncoding(encoding);
  });
}

chatmind_status chatmind_conversation_reply(chatmind_conversation* conversation, const char* text,
                                            const char** reply, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(conversation, "conversation");
    Require(text, "text");
    Require(reply, "reply");
    chatmind_conversation& c = *conversation;
    // Holds the engine's bytes only when conversion is needed. For Windows-1251 the view points
    // straight at `text`, which must stay valid while Reply runs.
    std::string converted;
    ToHost(c.conversation.Reply(ToEngine(text, c.encoding, converted)), c.encoding, c.reply);
    *reply = c.reply.c_str();
  });
}

chatmind_status chatmind_conversation_reply_utf16(chatmind_conversation* conversation,
                                                  const char16_t* text, const char16_t** reply,
                                                  chatmind_error* error) {
  return Guarded(error, [&] {
    Require(conversation, "conversation");
    Require(text, "text");
    Require(reply, "reply");
    chatmind_conversation& c = *conversation;
    std::string converted;
    // This path ignores c.encoding both ways: input is always read as UTF-16 and output always
    // written to reply_utf16. The pointer given by chatmind_conversation_reply is therefore left
    // untouched.
    ToHost(c.conversation.Reply(ToEngine(text, converted)), c.reply_utf16);
    *reply = c.reply_utf16.c_str();
  });
}

chatmind_status chatmind_conversation_set_explaining(chatmind_conversation* conversation,
                                                     int explaining, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(conversation, "conversation");
    // Any non-zero value turns explaining on.
    conversation->conversation.SetExplaining(explaining ? chatmind::Explaining::kOn
                                                        : chatmind::Explaining::kOff);
  });
}

chatmind_status chatmind_conversation_explanation(chatmind_conversation* conversation,
                                                  chatmind_explanation* explanation,
                                                  chatmind_error* error) {
  return Guarded(error, [&] {
    Require(conversation, "conversation");
    Require(explanation, "explanation");
    // Texts are converted with the conversation's current encoding, so they follow a set_encoding
    // made after the reply.
    conversation->explanation.Describe(conversation->conversation.LastExplanation(),
                                       conversation->encoding, *explanation);
  });
}

chatmind_status chatmind_conversation_summary(chatmind_conversation* conversation,
                                              const char** summary, const char** learned,
                                              chatmind_error* error) {
  return Guarded(error, [&] {
    Require(conversation, "conversation");
    Require(summary, "summary");
    Require(learned, "learned");
    conversation->explanation.Summarize(conversation->conversation.LastExplanation(),
                                        conversation->encoding, *summary, *learned);
  });
}

chatmind_status chatmind_conversation_state(chatmind_conversation* conversation, const void** bytes,
                                            size_t* size, chatmind_error* error) {
  return Guarded(error, [&] {
    Require(conversation, "conversation");
    Require(bytes, "bytes");
    Require(size, "size");
    // Each call takes a fresh copy of the state, which makes the previous pointer and size
    // invalid.
    conversation->state = conversation->conversation.State();
    *bytes = conversation->state.data();
    *size = conversation->state.size();
  });
}

chatmind_status chatmind_conversation_restore(chatmind_conversation* conversation,
                                              const void* bytes, size_t size,
                                              chatmind_error* error) {
  return Guarded(error, [&] {
    Require(conversation, "conversation");
    // A NULL `bytes` is accepted only when size is 0, which restores from an empty state.
    if (size > 0) Require(bytes, "bytes");
    const std::string_view state(static_cast<const char*>(bytes), size);
    ThrowIfFailed(conversation->conversation.RestoreState(state));
  });
}

}  // extern "C"
