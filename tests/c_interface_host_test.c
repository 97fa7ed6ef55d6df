/* A host written in C, linked to the chatmind_c library: conversations over
 * one mind, learning, saving and loading, journals, parked states,
 * explanations, both encodings, and every kind of failure, out of memory included where the
 * address space can be capped. On POSIX systems it runs in a scratch
 * directory of its own; a Windows build runs where it is started. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#else
/* Without sys/resource.h there is no setrlimit here, so on Windows this switches off OutOfMemory
   and its call in main. */
#define CHATMIND_SKIP_OUT_OF_MEMORY 1
#endif

#include "chatmind/chatmind_c.h"
#include "support/c_checks.h"

/* Each failed check adds one; main prints the count and exits with 1 when it is not zero, so a
   failure does not stop the later checks. */
int failures = 0;

/* Checks that `call`, made with &error, fails with `expected_status` and a
 * message that starts with `expected_message`. */
#define CHECK_FAILS(call, expected_status, expected_message)                                   \
  do {                                                                                         \
    chatmind_error error;                                                                      \
    const chatmind_status status = (call);                                                     \
    if (status != (expected_status) || error.status != status ||                               \
        strncmp(error.message, (expected_message), strlen(expected_message)) != 0) {           \
      fprintf(stderr, "%s:%d: %s gave %d \"%s\", expected %d \"%s...\"\n", __FILE__, __LINE__, \
              #call, (int)status, status ? error.message : "", (expected_status),              \
              (expected_message));                                                             \
      ++failures;                                                                              \
    }                                                                                          \
  } while (0)

/* «Привет!» and «Здравствуй!» in UTF-8 (this file) and in Windows-1251. */
#define HELLO_UTF8 "Привет!"
/* Each byte is written as a hex escape, so these Windows-1251 strings stay apart from the UTF-8
   text around them. A Windows-1251 conversation must then give back exactly these bytes. */
#define HELLO_1251 "\xCF\xF0\xE8\xE2\xE5\xF2!"
#define GREETING_UTF8 "Здравствуй!"
#define GREETING_1251 "\xC7\xE4\xF0\xE0\xE2\xF1\xF2\xE2\xF3\xE9!"
/* The reply that no pair gives; a Windows-1251 conversation returns the second form, as the second
   «Zzz.» shows. */
#define NOT_UNDERSTOOD_UTF8 "Не понял."
#define NOT_UNDERSTOOD_1251 "\xCD\xE5 \xEF\xEE\xED\xFF\xEB."

/* A mind file of key and reply lines, each ended by CR LF and in Windows-1251, with a reply under
   <ESCAPE>. main writes it once as talk.mind, and each test that loads it gets a new mind holding
   only these pairs. */
static const char kMind[] = "Hi!\r\nHello.\r\n" HELLO_1251 "\r\n" GREETING_1251
                            "\r\n"
                            /* «Ты любишь музыку?» «Очень люблю.» */
                            "\xD2\xFB \xEB\xFE\xE1\xE8\xF8\xFC \xEC\xF3\xE7\xFB\xEA\xF3?\r\n"
                            "\xCE\xF7\xE5\xED\xFC \xEB\xFE\xE1\xEB\xFE.\r\n"
                            " <ESCAPE>\r\nTell me more.\r\n";

/* Binary mode and strlen keep the CR LF pairs unchanged on every platform. A failed open, a short
   write or a failed close ends the run, since the later tests read this file. */
static void WriteFile(const char* path, const char* bytes) {
  FILE* file = fopen(path, "wb");
  if (!file || fwrite(bytes, 1, strlen(bytes), file) != strlen(bytes) || fclose(file) != 0) {
    perror(path);
    exit(1);
  }
}

/* The reply to `text`, or the failure's message after "failed: ". */
static const char* Reply(chatmind_conversation* conversation, const char* text) {
  /* One static buffer, overwritten by the next failure. The 8 extra bytes hold the "failed: "
     prefix, so a message that fills its own buffer still fits. */
  static char failed[CHATMIND_ERROR_MESSAGE_SIZE + 8];
  const char* reply = NULL;
  chatmind_error error;
  /* A failure comes back as text instead of ending the run, so CHECK_REPLY prints it beside the
     expected reply and the run goes on. */
  if (chatmind_conversation_reply(conversation, text, &reply, &error) != CHATMIND_OK) {
    snprintf(failed, sizeof failed, "failed: %s", error.message);
    return failed;
  }
  return reply;
}

/* It compares with strcmp, so the empty reply to blank text is checked like any other. `text` is
   printed as given, whatever its encoding. */
#define CHECK_REPLY(conversation, text, expected)                                           \
  do {                                                                                      \
    const char* reply = Reply((conversation), (text));                                      \
    if (strcmp(reply, (expected)) != 0) {                                                   \
      fprintf(stderr, "%s:%d: to \"%s\" expected \"%s\", got \"%s\"\n", __FILE__, __LINE__, \
              (text), (expected), reply);                                                   \
      ++failures;                                                                           \
    }                                                                                       \
  } while (0)

/* Tests pass NULL options where no option matters, and a NULL path for a mind that loads no file. */
static chatmind_mind* NewMind(const chatmind_options* options, const char* path) {
  chatmind_mind* mind = NULL;
  chatmind_error error;
  /* The || stops at the first failure, so a file is loaded only into a mind that was made, and
     `error` then holds the message of whichever call failed. */
  if (chatmind_mind_new(options, &mind, &error) != CHATMIND_OK ||
      (path && chatmind_mind_load(mind, path, &error) != CHATMIND_OK)) {
    fprintf(stderr, "cannot make a mind: %s\n", error.message);
    exit(1);
  }
  return mind;
}

/* NULL error: a failure here ends the run without a message. */
static chatmind_conversation* NewConversation(chatmind_mind* mind) {
  chatmind_conversation* conversation = NULL;
  if (chatmind_conversation_new(mind, &conversation, NULL) != CHATMIND_OK) exit(1);
  return conversation;
}

/* Same as NewConversation: NULL error, and a failure ends the run. */
static chatmind_options* NewOptions(void) {
  chatmind_options* options = NULL;
  if (chatmind_options_new(&options, NULL) != CHATMIND_OK) exit(1);
  return options;
}

/* Two conversations share what the mind learns but keep their own history;
 * what they taught survives a save and a load into a Windows-1251 mind. */
static void TwoConversationsLearnAndSave(void) {
  chatmind_mind* mind = NewMind(NULL, "talk.mind");
  chatmind_conversation* anna = NewConversation(mind);
  chatmind_conversation* boris = NewConversation(mind);
  /* Both conversations get the pair from the file, since neither has taught anything yet. */
  CHECK_REPLY(anna, "Hi!", "Hello.");
  CHECK_REPLY(boris, "Hi!", "Hello.");
  /* Boris's line answers the «Hello.» he was given, so the mind learns «Hello.» -> «Nice to meet
     you.». Anna gets that reply next although she never said it. */
  CHECK_REPLY(boris, "Nice to meet you.", "Tell me more.");
  CHECK_REPLY(anna, "Hello.", "Nice to meet you.");
  /* The pair was read as Windows-1251 and the text is UTF-8, yet they match, and the reply comes
     back in UTF-8. */
  CHECK_REPLY(boris, HELLO_UTF8, GREETING_UTF8);
  /* Text of spaces alone gets the empty reply, not the fallback. */
  CHECK_REPLY(boris, "   ", "");
  /* The save comes after both conversations taught, so saved.mind holds the learned pair as well. */
  CHECK(chatmind_mind_save(mind, "saved.mind", NULL) == CHATMIND_OK);
  chatmind_conversation_free(anna);
  chatmind_conversation_free(boris);
  chatmind_mind_free(mind);

  chatmind_options* options = NewOptions();
  /* Conversations of a mind made with these options speak Windows-1251, so carl's HELLO_1251 must
     match byte for byte. */
  CHECK(chatmind_options_set_encoding(options, CHATMIND_ENCODING_WINDOWS_1251, NULL) ==
        CHATMIND_OK);
  mind = NewMind(options, "saved.mind");
  chatmind_options_free(options);
  chatmind_conversation* carl = NewConversation(mind);
  /* The pair learned before the save answers from the loaded file. */
  CHECK_REPLY(carl, "Hello.", "Nice to meet you.");
  CHECK_REPLY(carl, HELLO_1251, GREETING_1251);
  /* «Zzz.» matches no pair: it gets «Tell me more.» the first time and the fallback the second, in
     Windows-1251. */
  CHECK_REPLY(carl, "Zzz.", "Tell me more.");
  CHECK_REPLY(carl, "Zzz.", NOT_UNDERSTOOD_1251);
  /* A conversation may speak the other encoding than its mind. */
  CHECK(chatmind_conversation_set_encoding(carl, CHATMIND_ENCODING_UTF8, NULL) == CHATMIND_OK);
  CHECK_REPLY(carl, HELLO_UTF8, GREETING_UTF8);
  chatmind_conversation_free(carl);
  chatmind_mind_free(mind);
}

/* The fallback, learning, unlearned words and the longest learned text. */
static void Options(void) {
  chatmind_options* options = NewOptions();
  /* The minds made below use all three options: a UTF-8 fallback, a word that keeps a text from
     being learned, and a limit of 12 on learned text. */
  CHECK(chatmind_options_set_fallback(options, "Повтори.", NULL) == CHATMIND_OK);
  CHECK(chatmind_options_add_unlearned_word(options, "дурак", NULL) == CHATMIND_OK);
  CHECK(chatmind_options_set_longest_learned_text(options, 12, NULL) == CHATMIND_OK);
  chatmind_mind* mind = NewMind(options, "talk.mind");
  chatmind_conversation* first = NewConversation(mind);
  CHECK_REPLY(first, "Hi!", "Hello.");
  /* «Сам дурак.» holds the unlearned word, so it is not taught as the answer to «Hello.». The
     second conversation's «Hello.» still gets «Tell me more.». */
  CHECK_REPLY(first, "Сам дурак.", "Tell me more.");
  /* Its 19 characters pass the limit of 12, so it is not learned as the answer to «Tell me more.».
     «Short.», 6 characters, is learned as the answer to «Повтори.», as the second conversation
     shows. */
  CHECK_REPLY(first, "A very long answer.", "Повтори.");
  CHECK_REPLY(first, "Short.", "Tell me more.");
  chatmind_conversation* second = NewConversation(mind);
  CHECK_REPLY(second, "Hello.", "Tell me more.");
  CHECK_REPLY(second, "Tell me more.", "Повтори.");
  CHECK_REPLY(second, "Повтори.", "Short.");
  chatmind_conversation_free(first);
  chatmind_conversation_free(second);
  chatmind_mind_free(mind);

  /* With learning off, «Again.» is not taken as the answer to «Hello.», so a second conversation
     still gets «Tell me more.». */
  CHECK(chatmind_options_set_learning(options, 0, NULL) == CHATMIND_OK);
  mind = NewMind(options, "talk.mind");
  first = NewConversation(mind);
  CHECK_REPLY(first, "Hi!", "Hello.");
  CHECK_REPLY(first, "Again.", "Tell me more.");
  second = NewConversation(mind);
  CHECK_REPLY(second, "Hello.", "Tell me more.");
  chatmind_conversation_free(first);
  chatmind_conversation_free(second);
  chatmind_mind_free(mind);

  chatmind_mind* not_made = NULL;
  /* The options are kept, so this fallback replaces «Повтори.». A character with no Windows-1251
     form keeps the mind from being made at all, and the out-pointer stays NULL. */
  CHECK(chatmind_options_set_fallback(options, "Ой 😀", NULL) == CHATMIND_OK);
  CHECK_FAILS(chatmind_mind_new(options, &not_made, &error), CHATMIND_ERROR_ENCODING,
              "«😀» (U+1F600) has no Windows-1251 form");
  CHECK(not_made == NULL);
  chatmind_options_free(options);
}

/* Text Windows-1251 cannot carry is refused, named, and teaches nothing. */
static void Encodings(void) {
  chatmind_mind* mind = NewMind(NULL, "talk.mind");
  chatmind_conversation* conversation = NewConversation(mind);
  const char* reply = NULL;
  CHECK_REPLY(conversation, "Hi!", "Hello.");
  /* Both refusals come before any learning: the emoji has no Windows-1251 form, and 0xFF can never
     be a UTF-8 byte. */
  CHECK_FAILS(chatmind_conversation_reply(conversation, "Hi 😀!", &reply, &error),
              CHATMIND_ERROR_ENCODING, "«😀» (U+1F600) has no Windows-1251 form");
  CHECK_FAILS(chatmind_conversation_reply(conversation, "\xFF", &reply, &error),
              CHATMIND_ERROR_ENCODING, "byte 0xFF is not valid UTF-8");
  /* Neither was learned as the answer to «Hello.», nor given a reply. */
  chatmind_conversation* other = NewConversation(mind);
  /* Had either refused text been taken as the answer to «Hello.», it would be given here. */
  CHECK_REPLY(other, "Hello.", "Tell me more.");
  /* «Hello.» was already given in this conversation, so the second «Hi!» gets the other reply. */
  CHECK_REPLY(conversation, "Hi!", "Tell me more.");
  chatmind_conversation_free(other);
  chatmind_conversation_free(conversation);
  chatmind_mind_free(mind);
}

/* Whether the UTF-16 reply to `text` is `expected`. */
static int Utf16ReplyIs(chatmind_conversation* conversation, const char16_t* text,
                        const char16_t* expected) {
  const char16_t* reply = NULL;
  /* A failed call counts as a mismatch and prints nothing. */
  if (chatmind_conversation_reply_utf16(conversation, text, &reply, NULL) != CHATMIND_OK) return 0;
  while (*reply != 0 && *reply == *expected) ++reply, ++expected;
  /* It stops at the first unequal unit or at the reply's terminator. Equal only if both end there,
     so a reply that is a prefix of `expected`, or the other way round, fails. */
  return *reply == *expected;
}

/* Replies in UTF-16, whatever the conversation's encoding, teach what the
 * others do; what Windows-1251 cannot carry is refused, named, and teaches
 * nothing. */
static void Utf16Replies(void) {
  chatmind_mind* mind = NewMind(NULL, "talk.mind");
  chatmind_conversation* conversation = NewConversation(mind);
  const char16_t* reply = NULL;
  CHECK(Utf16ReplyIs(conversation, u"Hi!", u"Hello."));
  /* The emoji, a surrogate pair in UTF-16, is refused just as it is in UTF-8. */
  CHECK_FAILS(chatmind_conversation_reply_utf16(conversation, u"Hi \U0001F600!", &reply, &error),
              CHATMIND_ERROR_ENCODING, "«😀» (U+1F600) has no Windows-1251 form");
  /* A lone low surrogate is no character. It is read as U+FFFD, which is then refused because
     Windows-1251 has no form for it either; the message shows it in UTF-8. */
  CHECK_FAILS(chatmind_conversation_reply_utf16(conversation, u"\xDC80", &reply, &error),
              CHATMIND_ERROR_ENCODING, "«\xEF\xBF\xBD» (U+FFFD) has no Windows-1251 form");
  CHECK(Utf16ReplyIs(conversation, u"Привет!", u"Здравствуй!"));
  /* Ё, the guillemets, №, the dash and the ellipsis all have Windows-1251 forms, so this text is
     accepted and learned as the answer to «Здравствуй!». */
  CHECK(Utf16ReplyIs(conversation, u"Ёжик «№ 1» — да…!", u"Tell me more."));
  CHECK(Utf16ReplyIs(conversation, u"   ", u""));
  /* Each NULL argument is named in its message, checked in argument order. */
  CHECK_FAILS(chatmind_conversation_reply_utf16(NULL, u"Hi!", &reply, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "conversation is NULL");
  CHECK_FAILS(chatmind_conversation_reply_utf16(conversation, NULL, &reply, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "text is NULL");
  CHECK_FAILS(chatmind_conversation_reply_utf16(conversation, u"Hi!", NULL, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "reply is NULL");

  /* A conversation in UTF-8 sees what those taught, and only that. */
  chatmind_conversation* other = NewConversation(mind);
  /* «Привет!» came right after «Hello.» was given, so it became its answer; the two refused texts
     in between taught nothing. */
  CHECK_REPLY(other, "Hello.", "Привет!");
  CHECK_REPLY(other, GREETING_UTF8, "Ёжик «№ 1» — да…!");
  /* One in Windows-1251 still replies in UTF-16. */
  CHECK(chatmind_conversation_set_encoding(other, CHATMIND_ENCODING_WINDOWS_1251, NULL) ==
        CHATMIND_OK);
  CHECK(Utf16ReplyIs(other, u"Hi!", u"Hello."));
  chatmind_conversation_free(other);
  chatmind_conversation_free(conversation);
  chatmind_mind_free(mind);
}

/* A parked conversation goes on where it stopped; bytes that are no state
 * change nothing. */
static void States(void) {
  chatmind_mind* mind = NewMind(NULL, "talk.mind");
  chatmind_conversation* first = NewConversation(mind);
  CHECK_REPLY(first, "Hi!", "Hello.");
  const void* bytes = NULL;
  size_t size = 0;
  /* The bytes are copied into a buffer of the test's own, so the state outlives `first`, which is
     freed before the restore. */
  CHECK(chatmind_conversation_state(first, &bytes, &size, NULL) == CHATMIND_OK);
  char* parked = malloc(size);
  if (!parked) exit(1);
  memcpy(parked, bytes, size);
  chatmind_conversation_free(first);

  chatmind_conversation* second = NewConversation(mind);
  CHECK(chatmind_conversation_restore(second, parked, size, NULL) == CHATMIND_OK);
  /* A foreign text and a state cut short by one byte are both refused as BAD_STATE, and the
     restore that succeeded before them still holds, as the next reply shows. */
  CHECK_FAILS(chatmind_conversation_restore(second, "not a state", 11, &error),
              CHATMIND_ERROR_BAD_STATE, "not a conversation state: ");
  CHECK_FAILS(chatmind_conversation_restore(second, parked, size - 1, &error),
              CHATMIND_ERROR_BAD_STATE, "not a conversation state: ");
  /* It has given «Hello.» already, and its answer teaches the mind. */
  CHECK_REPLY(second, "Hi!", "Tell me more.");
  chatmind_conversation* third = NewConversation(mind);
  /* In the restored state «Hello.» had been given, so `second`'s «Hi!» taught «Hello.» -> «Hi!»,
     and a new conversation gets it. */
  CHECK_REPLY(third, "Hello.", "Hi!");
  /* NULL bytes of size 0 are no state either. */
  CHECK(chatmind_conversation_restore(third, NULL, 0, NULL) == CHATMIND_ERROR_BAD_STATE);
  free(parked);
  chatmind_conversation_free(second);
  chatmind_conversation_free(third);
  chatmind_mind_free(mind);
}

static void Explanations(void) {
  chatmind_mind* mind = NewMind(NULL, "talk.mind");
  chatmind_conversation* conversation = NewConversation(mind);
  chatmind_explanation explanation;
  /* Explaining is turned on before any reply, so each reply below has an explanation to read. */
  CHECK(chatmind_conversation_set_explaining(conversation, 1, NULL) == CHATMIND_OK);
  CHECK_REPLY(conversation, HELLO_UTF8, GREETING_UTF8);
  CHECK(chatmind_conversation_explanation(conversation, &explanation, NULL) == CHATMIND_OK);
  /* Found as the whole phrase: the key is the text itself, no sentence or words are reported, and
     learned is false. */
  CHECK(explanation.source == CHATMIND_SOURCE_EXACT_PHRASE);
  CHECK(strcmp(explanation.key, HELLO_UTF8) == 0);
  CHECK(strcmp(explanation.sentence, "") == 0 && explanation.word_count == 0);
  CHECK(!explanation.learned);

  /* The third pair's sentence, indexed at position 2. */
  CHECK_REPLY(conversation, "Любишь музыку?", "Очень люблю.");
  CHECK(chatmind_conversation_explanation(conversation, &explanation, NULL) == CHATMIND_OK);
  /* Found through «любишь» and «музыку», the words it shares with an index entry, not through the
     whole phrase. As the answer to the «Здравствуй!» given just before, it was also learned. */
  CHECK(explanation.source == CHATMIND_SOURCE_INDEXED_SENTENCE);
  CHECK(strcmp(explanation.sentence, "Любишь музыку?") == 0);
  CHECK(strcmp(explanation.index_entry, "Ты любишь музыку 2?") == 0);
  CHECK(explanation.word_count == 2 && strcmp(explanation.words[0], "любишь") == 0 &&
        strcmp(explanation.words[1], "музыку") == 0);
  CHECK(explanation.learned && strcmp(explanation.learned_key, GREETING_UTF8) == 0 &&
        strcmp(explanation.learned_reply, "Любишь музыку?") == 0);

  const char* summary = NULL;
  const char* learned = NULL;
  CHECK(chatmind_conversation_summary(conversation, &summary, &learned, NULL) == CHATMIND_OK);
  /* The summary states the same facts on one line, in the conversation's UTF-8; the learned pair
     comes back on a line of its own. */
  CHECK(strcmp(summary,
               "indexed sentence: «Любишь музыку?» shares «любишь», «музыку» with the index "
               "entry «Ты любишь музыку 2?» of the pair with key «Ты любишь музыку?»") == 0);
  CHECK(strcmp(learned, "learned the pair «" GREETING_UTF8 "» -> «Любишь музыку?»") == 0);

  /* After the switch, the explanation already made is read in Windows-1251: its words and its
     summary come back as Windows-1251 bytes. */
  CHECK(chatmind_conversation_set_encoding(conversation, CHATMIND_ENCODING_WINDOWS_1251, NULL) ==
        CHATMIND_OK);
  CHECK(chatmind_conversation_explanation(conversation, &explanation, NULL) == CHATMIND_OK);
  CHECK(strcmp(explanation.words[1], "\xEC\xF3\xE7\xFB\xEA\xF3") == 0); /* «музыку» */
  CHECK(chatmind_conversation_summary(conversation, &summary, &learned, NULL) == CHATMIND_OK);
  /* 25 bytes: the 18 of "indexed sentence: " and the 7 bytes after them. */
  CHECK(strncmp(summary, "indexed sentence: \xAB\xCB\xFE\xE1\xE8\xF8\xFC", 25) == 0);
  CHECK_FAILS(chatmind_conversation_summary(conversation, NULL, &learned, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "summary is NULL");
  chatmind_conversation_free(conversation);
  chatmind_mind_free(mind);
}

/* The stable names of the sources, and none for what is no source. */
static void SourceNames(void) {
  /* Each source has a fixed name; FALLBACK + 1, just past the last source, and a negative value
     get NULL. */
  CHECK(strcmp(chatmind_source_name(CHATMIND_SOURCE_NONE), "none") == 0);
  CHECK(strcmp(chatmind_source_name(CHATMIND_SOURCE_PAREN_RULE), "paren_rule") == 0);
  CHECK(strcmp(chatmind_source_name(CHATMIND_SOURCE_FALLBACK), "fallback") == 0);
  CHECK(chatmind_source_name(CHATMIND_SOURCE_FALLBACK + 1) == NULL);
  CHECK(chatmind_source_name(-1) == NULL);
}

/* The size of the file at `path`, or -1 when there is none. */
/* Whether the journal at `path` holds the one learned pair `record` and,
 * before it, the thought that notes its id and time: " <THOUGHT>",
 * "learned 1 MS". */
static int JournalHoldsOnePair(const char* path, const char* record) {
  /* At most 511 bytes are read, which leaves room for the NUL that lets the strcmp below stop. */
  char bytes[512];
  FILE* file = fopen(path, "rb");
  if (!file) return 0;
  const size_t size = fread(bytes, 1, sizeof bytes - 1, file);
  fclose(file);
  bytes[size] = '\0';
  static const char kNote[] = " <THOUGHT>\r\nlearned 1 ";
  const size_t note = strlen(kNote);
  if (size < note || strncmp(bytes, kNote, note) != 0) return 0;
  /* The id must have at least one digit and be followed by CR LF. The rest must then equal
     `record` exactly, so a second pair or a missing one fails. */
  size_t at = note;
  while (at < size && bytes[at] >= '0' && bytes[at] <= '9') ++at;
  return at > note && strncmp(bytes + at, "\r\n", 2) == 0 && strcmp(bytes + at + 2, record) == 0;
}

/* It seeks to the end and takes the position: -1 for a missing file, and also when the seek fails
   or ftell returns -1. */
static long FileSize(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return -1;
  long size = -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  fclose(file);
  return size;
}

/* An empty mind, then opened rather than loaded, which ties it to a journal: by default the path
   plus ".journal", or the file the options name. */
static chatmind_mind* OpenMind(const char* path, const chatmind_journal_options* options) {
  chatmind_mind* mind = NewMind(NULL, NULL);
  chatmind_error error;
  if (chatmind_mind_open(mind, path, options, &error) != CHATMIND_OK) {
    fprintf(stderr, "cannot open %s: %s\n", path, error.message);
    exit(1);
  }
  return mind;
}

/* A mind opened with a journal: what it learns is there before the reply
 * returns and is learned again by the next opening; one mind at a time
 * holds the journal; a save to the mind file starts it afresh; the options
 * choose the sync and the journal's file. */
static void Journals(void) {
  WriteFile("journal.mind", kMind);
  remove("journal.mind.journal");
  chatmind_mind* mind = OpenMind("journal.mind", NULL);
  chatmind_conversation* conversation = NewConversation(mind);
  CHECK_REPLY(conversation, "Hi!", "Hello.");
  /* Opening created the journal, and the first exchange left it empty. */
  CHECK(FileSize("journal.mind.journal") == 0);
  CHECK_REPLY(conversation, "Nice to meet you.", "Tell me more.");
  /* «Nice to meet you.» answered the «Hello.» given before it, and the pair is in the journal by
     the time the reply returns. */
  CHECK(JournalHoldsOnePair("journal.mind.journal", "Hello.\r\nNice to meet you.\r\n"));
  CHECK(chatmind_mind_journal_status(mind, NULL) == CHATMIND_OK);

  chatmind_mind* second = NewMind(NULL, NULL);
  /* A second mind cannot open the journal while the first holds it, and a mind already opened
     cannot be opened again. */
  CHECK_FAILS(chatmind_mind_open(second, "journal.mind", NULL, &error), CHATMIND_ERROR_BUSY,
              "cannot open the journal 'journal.mind.journal': another open mind is using it");
  CHECK_FAILS(chatmind_mind_open(mind, "journal.mind", NULL, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "cannot open 'journal.mind' with a journal: ");
  chatmind_conversation_free(conversation);
  chatmind_mind_free(mind);

  /* Freed, the first lets go; the next opening learned the pair again. */
  CHECK(chatmind_mind_open(second, "journal.mind", NULL, NULL) == CHATMIND_OK);
  conversation = NewConversation(second);
  /* journal.mind never held this pair; it came back by replaying the journal when the file was
     opened. */
  CHECK_REPLY(conversation, "Hello.", "Nice to meet you.");
  /* Saving to another file leaves the journal as it was, while saving to the mind's own file
     empties it. «Again.», learned as the answer to «Nice to meet you.», then starts it again. */
  CHECK(chatmind_mind_save(second, "copy.mind", NULL) == CHATMIND_OK);
  CHECK(FileSize("journal.mind.journal") > 0);
  CHECK(chatmind_mind_save(second, "journal.mind", NULL) == CHATMIND_OK);
  CHECK(FileSize("journal.mind.journal") == 0);
  CHECK_REPLY(conversation, "Again.", "Tell me more.");
  CHECK(FileSize("journal.mind.journal") > 0);
  chatmind_conversation_free(conversation);
  chatmind_mind_free(second);

  chatmind_journal_options* options = NULL;
  CHECK(chatmind_journal_options_new(&options, NULL) == CHATMIND_OK);
  CHECK_FAILS(chatmind_journal_options_set_sync(options, 3, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "unknown journal sync 3");
  CHECK_FAILS(chatmind_journal_options_set_path(options, NULL, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "path is NULL");
  /* Each sync mode, with an interval of 5 and another journal path, must leave the one learned
     pair in other.journal once the mind is freed. */
  static const int kSyncs[] = {CHATMIND_JOURNAL_SYNC_GROUPED, CHATMIND_JOURNAL_SYNC_SYSTEM,
                               CHATMIND_JOURNAL_SYNC_EVERY_PAIR};
  for (size_t i = 0; i < sizeof kSyncs / sizeof kSyncs[0]; ++i) {
    /* Removed each round, so each mode's journal must hold its one pair by itself. */
    remove("other.journal");
    CHECK(chatmind_journal_options_set_sync(options, kSyncs[i], NULL) == CHATMIND_OK);
    CHECK(chatmind_journal_options_set_interval(options, 5, NULL) == CHATMIND_OK);
    CHECK(chatmind_journal_options_set_path(options, "other.journal", NULL) == CHATMIND_OK);
    mind = OpenMind("talk.mind", options);
    conversation = NewConversation(mind);
    CHECK_REPLY(conversation, "Hi!", "Hello.");
    CHECK_REPLY(conversation, "Fine.", "Tell me more.");
    chatmind_conversation_free(conversation);
    chatmind_mind_free(mind);
    CHECK(JournalHoldsOnePair("other.journal", "Hello.\r\nFine.\r\n"));
  }
  chatmind_journal_options_free(options);
  /* Freeing NULL options does nothing. */
  chatmind_journal_options_free(NULL);

  mind = NewMind(NULL, NULL);
  /* A mind with no journal still reports OK for its journal status. */
  CHECK(chatmind_mind_journal_status(mind, NULL) == CHATMIND_OK);
  CHECK_FAILS(chatmind_mind_open(mind, "missing.mind", NULL, &error), CHATMIND_ERROR_NOT_FOUND,
              "cannot open 'missing.mind': ");
  CHECK_FAILS(chatmind_mind_open(mind, NULL, NULL, &error), CHATMIND_ERROR_INVALID_ARGUMENT,
              "path is NULL");
  CHECK_FAILS(chatmind_mind_journal_status(NULL, &error), CHATMIND_ERROR_INVALID_ARGUMENT,
              "mind is NULL");
  CHECK_FAILS(chatmind_journal_options_new(NULL, &error), CHATMIND_ERROR_INVALID_ARGUMENT,
              "options is NULL");
  chatmind_mind_free(mind);
  remove("missing.mind.journal");
  remove("journal.mind");
  remove("journal.mind.journal");
  remove("copy.mind");
  remove("other.journal");
}

/* Whether `text` ends with a whole UTF-8 character. */
static int EndsWhole(const char* text) {
  size_t length = strlen(text);
  /* It counts the trailing continuation bytes (10xxxxxx) and steps back to the byte before them. */
  size_t continuation = 0;
  while (length > 0 && ((unsigned char)text[length - 1] & 0xC0) == 0x80) --length, ++continuation;
  /* Continuation bytes alone, or the empty text: whole only when empty. */
  if (length == 0) return continuation == 0;
  const unsigned char lead = (unsigned char)text[length - 1];
  /* A lead of 0xF0 or more expects 3 continuation bytes, 0xE0 or more 2, any other non-ASCII lead
     1, and ASCII none. For example, a two-byte lead left with no continuation byte gives 0 against
     1, so the text is cut. */
  const size_t expected = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  return continuation == expected;
}

static void Failures(void) {
  chatmind_mind* mind = NewMind(NULL, NULL);
  chatmind_conversation* conversation = NewConversation(mind);
  const char* reply = NULL;
  const void* bytes = NULL;
  size_t size = 0;
  chatmind_explanation explanation;

  chatmind_error error;
  CHECK(chatmind_mind_load(mind, "missing.mind", &error) == CHATMIND_ERROR_NOT_FOUND);
  /* ENOENT, and ERROR_FILE_NOT_FOUND on Windows, which say it in words of
   * their own. */
  CHECK(error.status == CHATMIND_ERROR_NOT_FOUND && error.system_error == 2);
  /* 28 is the length of "cannot open 'missing.mind': ": 13 + 12 + 3. */
  CHECK(strncmp(error.message, "cannot open 'missing.mind': ", 28) == 0);
  CHECK_FAILS(chatmind_mind_save(mind, "no/such/dir.mind", &error), CHATMIND_ERROR_NOT_FOUND,
              "cannot write 'no/such/dir.mind': ");
  CHECK_FAILS(chatmind_mind_load(mind, "", &error), CHATMIND_ERROR_INVALID_ARGUMENT,
              "cannot load a mind file: the path is empty");
  CHECK_FAILS(chatmind_mind_load(mind, NULL, &error), CHATMIND_ERROR_INVALID_ARGUMENT,
              "path is NULL");
  CHECK_FAILS(chatmind_mind_save(NULL, "x.mind", &error), CHATMIND_ERROR_INVALID_ARGUMENT,
              "mind is NULL");
  /* Options may be NULL, so the first NULL it names is the mind out-pointer. */
  CHECK_FAILS(chatmind_mind_new(NULL, NULL, &error), CHATMIND_ERROR_INVALID_ARGUMENT,
              "mind is NULL");
  CHECK_FAILS(chatmind_conversation_new(NULL, &conversation, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "mind is NULL");
  CHECK_FAILS(chatmind_conversation_reply(NULL, "Hi!", &reply, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "conversation is NULL");
  CHECK_FAILS(chatmind_conversation_reply(conversation, NULL, &reply, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "text is NULL");
  CHECK_FAILS(chatmind_conversation_reply(conversation, "Hi!", NULL, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "reply is NULL");
  CHECK_FAILS(chatmind_conversation_set_encoding(conversation, 7, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "unknown encoding 7");
  CHECK_FAILS(chatmind_options_set_encoding(NULL, CHATMIND_ENCODING_UTF8, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "options is NULL");
  CHECK_FAILS(chatmind_conversation_state(conversation, &bytes, NULL, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "size is NULL");
  CHECK_FAILS(chatmind_conversation_explanation(conversation, NULL, &error),
              CHATMIND_ERROR_INVALID_ARGUMENT, "explanation is NULL");
  CHECK(chatmind_conversation_explanation(NULL, &explanation, NULL) ==
        CHATMIND_ERROR_INVALID_ARGUMENT);
  CHECK(chatmind_conversation_state(conversation, &bytes, &size, NULL) == CHATMIND_OK && size > 0);

  /* A message too long for the error is cut before a whole character. */
  char path[1400] = "no/";
  /* Starting at 3, it writes 698 copies of "д", two bytes each, 1396 bytes up to byte 1398; byte
     1399 holds the NUL. The name is far longer than the message buffer. */
  for (size_t i = strlen(path); i + 2 < sizeof path; i += 2) memcpy(path + i, "д", 2);
  path[sizeof path - 1] = '\0';
  /* Linux finds no "no"; Windows finds the name too long. */
  const chatmind_status status = chatmind_mind_load(mind, path, &error);
  CHECK(status == CHATMIND_ERROR_NOT_FOUND || status == CHATMIND_ERROR_IO);
  /* 18 bytes: the 16 of "cannot open 'no/" and the two of one "д". */
  CHECK(error.status == status && strncmp(error.message, "cannot open 'no/д", 18) == 0);
  /* The message is cut near the end of its buffer, at least CHATMIND_ERROR_MESSAGE_SIZE - 4 bytes
     long, and it does not end in half a "д". */
  CHECK(strlen(error.message) >= CHATMIND_ERROR_MESSAGE_SIZE - 4 && EndsWhole(error.message));

  /* Each free function takes NULL and does nothing. */
  chatmind_options_free(NULL);
  chatmind_mind_free(NULL);
  chatmind_conversation_free(NULL);
  chatmind_conversation_free(conversation);
  chatmind_mind_free(mind);
}

#ifndef CHATMIND_SKIP_OUT_OF_MEMORY
/* With the address space capped, a huge line cannot be answered, in either
 * encoding nor in UTF-16: the reply says so, and the conversation and the
 * mind go on. */
static void OutOfMemory(void) {
  /* 64 MiB of 'a', one word with no separator. It is made before the cap, as bytes here and in
     UTF-16 below, so that building it cannot fail under the cap. */
  const size_t huge_size = 64u << 20;
  char* huge = malloc(huge_size + 1);
  if (!huge) exit(1);
  memset(huge, 'a', huge_size);
  huge[huge_size] = '\0';
  /* Two bytes a unit: 128 MiB, plus one unit for the terminator. */
  char16_t* huge_utf16 = malloc((huge_size + 1) * sizeof *huge_utf16);
  if (!huge_utf16) exit(1);
  for (size_t i = 0; i < huge_size; ++i) huge_utf16[i] = u'a';
  huge_utf16[huge_size] = 0;
  chatmind_mind* mind = NewMind(NULL, "talk.mind");
  chatmind_conversation* conversation = NewConversation(mind);
  const char* reply = NULL;

  struct rlimit previous, capped;
  getrlimit(RLIMIT_AS, &previous);
  capped = previous;
  /* The cap allows only 40 MiB beyond what is already in use, and the checks below expect a reply
     to the 64 MiB text not to fit in it. */
  capped.rlim_cur = AddressSpaceInUse() + (40u << 20);
  CHECK(setrlimit(RLIMIT_AS, &capped) == 0);
  CHECK_FAILS(chatmind_conversation_reply(conversation, huge, &reply, &error),
              CHATMIND_ERROR_NO_MEMORY, "out of memory");
  /* Changing the encoding still succeeds under the cap, and the Windows-1251 path then fails the
     same way as UTF-8. */
  CHECK(chatmind_conversation_set_encoding(conversation, CHATMIND_ENCODING_WINDOWS_1251, NULL) ==
        CHATMIND_OK);
  CHECK_FAILS(chatmind_conversation_reply(conversation, huge, &reply, &error),
              CHATMIND_ERROR_NO_MEMORY, "out of memory");
  const char16_t* reply_utf16 = NULL;
  CHECK_FAILS(chatmind_conversation_reply_utf16(conversation, huge_utf16, &reply_utf16, &error),
              CHATMIND_ERROR_NO_MEMORY, "out of memory");
  /* The cap is lifted before anything else. The final «Hi!» gets «Hello.», so the three failures
     neither taught the mind anything nor counted as given replies. */
  CHECK(setrlimit(RLIMIT_AS, &previous) == 0);
  free(huge);
  free(huge_utf16);

  CHECK_REPLY(conversation, "Hi!", "Hello.");
  chatmind_conversation_free(conversation);
  chatmind_mind_free(mind);
}
#endif

int main(void) {
#ifndef _WIN32
  /* mkdtemp fills in the XXXXXX in place, so `directory` must be a writable array. Every file the
     tests write goes into it. */
  char directory[] = "/tmp/chatmind-c-host-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) {
    perror("set-up");
    return 1;
  }
#endif
  /* The library's version at run time must equal the one in the header this host was built with. */
  CHECK(chatmind_version() == CHATMIND_C_VERSION);
  /* Written once; tests load or open it but none saves to it, so each starts from the same pairs. */
  WriteFile("talk.mind", kMind);
  TwoConversationsLearnAndSave();
  Options();
  Encodings();
  Utf16Replies();
  States();
  Explanations();
  SourceNames();
  Journals();
  Failures();
#ifndef CHATMIND_SKIP_OUT_OF_MEMORY
  OutOfMemory();
#endif
  /* saved.mind is left by TwoConversationsLearnAndSave; the other tests remove their own files. */
  remove("talk.mind");
  remove("saved.mind");
#ifndef _WIN32
  /* Leave the directory before removing it; rmdir fails if any file is left inside. */
  if (chdir("/") != 0 || rmdir(directory) != 0) perror("clean-up");
#endif
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
