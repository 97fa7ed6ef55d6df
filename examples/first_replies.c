/* One conversation through the C interface, in UTF-8: answers each LINE
 * from the mind file MIND. Usage: first_replies MIND LINE... */
#include <chatmind/chatmind_c.h>
#include <stdio.h>

int main(int argc, char** argv) {
  chatmind_error error;
  chatmind_mind* mind = NULL;
  chatmind_conversation* conversation = NULL;
  int status = 0;
  if (chatmind_mind_new(NULL, &mind, &error) != CHATMIND_OK ||
      chatmind_mind_load(mind, argc > 1 ? argv[1] : "", &error) != CHATMIND_OK ||
      chatmind_conversation_new(mind, &conversation, &error) != CHATMIND_OK) {
    fprintf(stderr, "%s\n", error.message);
    chatmind_mind_free(mind);
    /* The status tells a missing file from the other failures. */
    return error.status == CHATMIND_ERROR_NOT_FOUND ? 3 : 1;
  }
  for (int i = 2; i < argc; ++i) {
    const char* reply;
    if (chatmind_conversation_reply(conversation, argv[i], &reply, &error) == CHATMIND_OK) {
      puts(reply);
    } else {
      fprintf(stderr, "not sent: %s\n", error.message); /* e.g. an emoji */
      status = 1;
    }
  }
  chatmind_conversation_free(conversation);
  chatmind_mind_free(mind);
  return status;
}
