/* The C interface of chatmind::Mind and chatmind::Conversation, in the
 * shared library chatmind_c (libchatmind_c.so, chatmind_c.dll): one mind,
 * any number of conversations over it, from any threads.
 *
 * Results. Every function that can fail returns a chatmind_status:
 * CHATMIND_OK (0) on success, otherwise the kind of failure. Each takes a
 * last argument `error`, a chatmind_error the caller owns (usually on its
 * stack), which a failing function fills with the status and a message; it
 * may be NULL, and a function that succeeds leaves it untouched. So
 *
 *   chatmind_error error;
 *   if (chatmind_mind_load(mind, "bot.mind", &error) != CHATMIND_OK)
 *     fprintf(stderr, "%s\n", error.message);
 *
 * Nothing is allocated for an error, so running out of memory is reported
 * like any other failure; no exception and no abort leaves the library.
 *
 * Text. A mind speaks UTF-8 or Windows-1251, chosen in its options (UTF-8
 * unless told otherwise); its conversations start with its encoding and
 * may change it. All text is zero-terminated, in that encoding, in and out
 * (but for chatmind_conversation_reply_utf16's, in UTF-16).
 * Inside, the engine works in Windows-1251: UTF-8 text with a character
 * that Windows-1251 cannot carry fails with CHATMIND_ERROR_ENCODING and a
 * message that names it, and nothing is sent. Paths are passed to the
 * system as they are.
 *
 * Memory. Handles are made by the *_new functions and released by the
 * matching *_free, which accept NULL. Text a function hands out belongs to
 * the handle it came from and stays valid until the next call with that
 * handle, or its release.
 *
 * Threads. Any number of conversations of one mind may reply at the same
 * time, from any threads, while chatmind_mind_load, chatmind_mind_open and
 * chatmind_mind_save run; use each conversation and each options handle
 * from one thread at a time. Free every conversation of a mind before the
 * mind. */
#ifndef CHATMIND_CHATMIND_C_H_
#define CHATMIND_CHATMIND_C_H_

#include <stddef.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#include "chatmind/reply_sources.h"

#if defined(__GNUC__) && !defined(_WIN32)
#define CHATMIND_C_API __attribute__((visibility("default")))
#else
#define CHATMIND_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface. A host built with MAJOR.MINOR works with a
 * library of the same MAJOR and a MINOR at least as high. */
#define CHATMIND_C_VERSION_MAJOR 1
#define CHATMIND_C_VERSION_MINOR 3
#define CHATMIND_C_VERSION_PATCH 0
#define CHATMIND_C_VERSION \
  (CHATMIND_C_VERSION_MAJOR * 10000 + CHATMIND_C_VERSION_MINOR * 100 + CHATMIND_C_VERSION_PATCH)

/* CHATMIND_C_VERSION of the library the host runs with. */
CHATMIND_C_API int chatmind_version(void);

/* What a call came to. Each kind of failure of the C++ library
 * (chatmind::Status::Code) has one status here; ENCODING and INTERNAL are
 * this interface's own. Since 1.1 a missing file is NOT_FOUND, a file that
 * another open mind holds BUSY, and what this system cannot do
 * UNSUPPORTED; 1.0 called these FILE. */
typedef enum chatmind_status {
  CHATMIND_OK = 0,
  /* A NULL handle or pointer where one is needed, an unknown encoding, an
   * empty path, a call that the object's state does not allow. */
  CHATMIND_ERROR_INVALID_ARGUMENT = 1,
  /* Memory ran out; what the mind and the conversation knew before the call
   * is kept. */
  CHATMIND_ERROR_NO_MEMORY = 2,
  /* A file could not be read or written; system_error says why. */
  CHATMIND_ERROR_IO = 3,
  CHATMIND_ERROR_FILE = CHATMIND_ERROR_IO, /* its name in 1.0 */
  /* Text that is not UTF-8, or holds a character Windows-1251 lacks. */
  CHATMIND_ERROR_ENCODING = 4,
  /* Bytes that should be chatmind's own are damaged or are no such bytes:
   * a conversation's state, a journal. */
  CHATMIND_ERROR_CORRUPTION = 5,
  CHATMIND_ERROR_BAD_STATE = CHATMIND_ERROR_CORRUPTION, /* its name in 1.0 */
  /* A fault of the library itself; please report it. */
  CHATMIND_ERROR_INTERNAL = 6,
  /* A file that is not there; system_error says which error. */
  CHATMIND_ERROR_NOT_FOUND = 7,
  /* A file that another open mind holds, in this or another process. */
  CHATMIND_ERROR_BUSY = 8,
  /* What this system cannot do. */
  CHATMIND_ERROR_UNSUPPORTED = 9
} chatmind_status;

#define CHATMIND_ERROR_MESSAGE_SIZE 1024

/* What a failing function says. */
typedef struct chatmind_error {
  chatmind_status status;
  /* The system's error behind a failure of a file: an errno value, or a
   * GetLastError value on Windows; 0 otherwise. */
  int system_error;
  /* One line in English that names what failed and why, such as "cannot
   * open 'bot.mind': No such file or directory"; zero-terminated, cut to
   * fit. UTF-8, but for the bytes of a path, which are shown as given. */
  char message[CHATMIND_ERROR_MESSAGE_SIZE];
} chatmind_error;

typedef enum chatmind_encoding {
  CHATMIND_ENCODING_UTF8 = 0,
  CHATMIND_ENCODING_WINDOWS_1251 = 1
} chatmind_encoding;

typedef struct chatmind_options chatmind_options;
typedef struct chatmind_mind chatmind_mind;
typedef struct chatmind_conversation chatmind_conversation;

/* Options: how a mind answers, learns and speaks, fixed when it is made. */

/* Makes options with the defaults: UTF-8, and those of chatmind::MindOptions
 * (the fallback reply «Не понял.», learning on, no unlearned words, no
 * limit on learned text). */
CHATMIND_C_API chatmind_status chatmind_options_new(chatmind_options** options,
                                                    chatmind_error* error);
CHATMIND_C_API void chatmind_options_free(chatmind_options* options);

/* The encoding of the mind's text, and of the other options' text: a
 * chatmind_encoding. (An int, so that any value a host passes can be
 * refused.) */
CHATMIND_C_API chatmind_status chatmind_options_set_encoding(chatmind_options* options,
                                                             int encoding, chatmind_error* error);

/* The reply when nothing else answers; "" gives the default. */
CHATMIND_C_API chatmind_status chatmind_options_set_fallback(chatmind_options* options,
                                                             const char* reply,
                                                             chatmind_error* error);

/* Whether conversations teach the mind (non-zero, the default) or not: what
 * a user says in answer to a reply becomes a phrase pair. */
CHATMIND_C_API chatmind_status chatmind_options_set_learning(chatmind_options* options,
                                                             int learning, chatmind_error* error);

/* A pair whose key or reply holds `word` (compared lowercased) is not
 * learned. Each call adds one word. */
CHATMIND_C_API chatmind_status chatmind_options_add_unlearned_word(chatmind_options* options,
                                                                   const char* word,
                                                                   chatmind_error* error);

/* A pair whose key or reply is longer than `characters` is not learned. */
CHATMIND_C_API chatmind_status chatmind_options_set_longest_learned_text(chatmind_options* options,
                                                                         size_t characters,
                                                                         chatmind_error* error);

/* Minds. */

/* Makes an empty mind with `options` (NULL for the defaults), which may be
 * freed afterwards. Fails with CHATMIND_ERROR_ENCODING when a text of the
 * options is not in their encoding. */
CHATMIND_C_API chatmind_status chatmind_mind_new(const chatmind_options* options,
                                                 chatmind_mind** mind, chatmind_error* error);
/* Frees the mind. A mind opened with a journal first writes and syncs the
 * records its journal has not yet, and lets go of the journal. */
CHATMIND_C_API void chatmind_mind_free(chatmind_mind* mind);

/* Appends the records of the mind file at `path` (always Windows-1251) to
 * what the mind knows. On failure nothing changes. */
CHATMIND_C_API chatmind_status chatmind_mind_load(chatmind_mind* mind, const char* path,
                                                  chatmind_error* error);

/* Writes everything the mind knows to the mind file at `path`, replacing it
 * atomically; the mind then goes on as one freshly loaded from the file,
 * and every conversation keeps its state. On failure the file keeps its old
 * content and the mind is unchanged. */
CHATMIND_C_API chatmind_status chatmind_mind_save(chatmind_mind* mind, const char* path,
                                                  chatmind_error* error);

/* Journals. A mind opened with chatmind_mind_open appends every pair it
 * learns to a journal beside its mind file before the reply that taught it
 * returns, so that a crash loses none of them; its next opening learns them
 * again, and a save to its own mind file starts the journal afresh. */

/* When a journal's records reach the disk. */
typedef enum chatmind_journal_sync {
  /* Synced before the reply that taught the pair returns (the default):
   * nothing a user saw answered is ever lost. */
  CHATMIND_JOURNAL_SYNC_EVERY_PAIR = 0,
  /* Synced at least every interval: a crash of the machine loses at most
   * that window; a crash of the process, nothing written yet. */
  CHATMIND_JOURNAL_SYNC_GROUPED = 1,
  /* Written before the reply returns, synced when the system chooses: a
   * crash of the process loses nothing, one of the machine may. */
  CHATMIND_JOURNAL_SYNC_SYSTEM = 2
} chatmind_journal_sync;

typedef struct chatmind_journal_options chatmind_journal_options;

/* Makes journal options with the defaults of chatmind::JournalOptions: the
 * journal beside the mind file (its path with ".journal" appended),
 * CHATMIND_JOURNAL_SYNC_EVERY_PAIR, and a grouped sync every 50 ms.
 * (Since 1.2.) */
CHATMIND_C_API chatmind_status chatmind_journal_options_new(chatmind_journal_options** options,
                                                            chatmind_error* error);
/* (Since 1.2.) */
CHATMIND_C_API void chatmind_journal_options_free(chatmind_journal_options* options);

/* When records reach the disk: a chatmind_journal_sync. (Since 1.2.) */
CHATMIND_C_API chatmind_status chatmind_journal_options_set_sync(chatmind_journal_options* options,
                                                                 int sync, chatmind_error* error);

/* How long a learned pair may wait for its sync under
 * CHATMIND_JOURNAL_SYNC_GROUPED, in milliseconds; 0 counts as 1.
 * (Since 1.2.) */
CHATMIND_C_API chatmind_status chatmind_journal_options_set_interval(
    chatmind_journal_options* options, unsigned int milliseconds, chatmind_error* error);

/* The journal's file, passed to the system as it is; "" for the mind
 * file's path with ".journal" appended. (Since 1.2.) */
CHATMIND_C_API chatmind_status chatmind_journal_options_set_path(chatmind_journal_options* options,
                                                                 const char* path,
                                                                 chatmind_error* error);

/* Loads the mind file at `path` as chatmind_mind_load does, then its
 * journal (created when missing), whose pairs the mind learns again; from
 * then on every pair the mind learns is appended to the journal as
 * `options` (NULL for the defaults) say. A last record that a crash cut
 * short is dropped. The journal is locked: while one mind has it open,
 * opening it again, from this or another process, fails with
 * CHATMIND_ERROR_BUSY. Fails also when the mind has a journal already, and
 * with CHATMIND_ERROR_CORRUPTION when the journal holds a damaged record
 * before whole ones (then nothing is changed on disk); on failure the mind
 * is unchanged. A later
 * chatmind_mind_save to `path` starts the journal afresh; one to another
 * file writes a copy. (Since 1.2.) */
CHATMIND_C_API chatmind_status chatmind_mind_open(chatmind_mind* mind, const char* path,
                                                  const chatmind_journal_options* options,
                                                  chatmind_error* error);

/* Whether the mind's journal works: CHATMIND_OK, as always without a
 * journal, or the failure that its writes or syncs meet now (a full disk,
 * say), which fills `error` as a failing function's would. The pairs
 * learned meanwhile wait in memory and are written once the disk recovers;
 * the next chatmind_mind_save reports the failure too. (Since 1.2.) */
CHATMIND_C_API chatmind_status chatmind_mind_journal_status(const chatmind_mind* mind,
                                                            chatmind_error* error);

/* Conversations. */

/* Makes a new conversation over `mind`, in the mind's encoding. */
CHATMIND_C_API chatmind_status chatmind_conversation_new(chatmind_mind* mind,
                                                         chatmind_conversation** conversation,
                                                         chatmind_error* error);
CHATMIND_C_API void chatmind_conversation_free(chatmind_conversation* conversation);

/* The encoding of the text this conversation takes and gives from now on: a
 * chatmind_encoding. */
CHATMIND_C_API chatmind_status chatmind_conversation_set_encoding(
    chatmind_conversation* conversation, int encoding, chatmind_error* error);

/* Answers one line of user text and teaches the mind the pair (previous
 * reply, text). Sets *reply to the reply, owned by the conversation. Text of
 * spaces only gets "" and changes nothing. Text that cannot be put into
 * Windows-1251 (CHATMIND_ERROR_ENCODING) is not sent and changes nothing;
 * when memory runs out the mind keeps what it knew. */
CHATMIND_C_API chatmind_status chatmind_conversation_reply(chatmind_conversation* conversation,
                                                           const char* text, const char** reply,
                                                           chatmind_error* error);

/* chatmind_conversation_reply in UTF-16, whatever the conversation's
 * encoding: `text` and *reply are zero-terminated UTF-16 in the machine's
 * byte order, as JavaScript, Java and Windows hold strings, so that such a
 * host neither encodes nor decodes UTF-8 to talk. An unpaired surrogate in
 * `text` counts as U+FFFD, which Windows-1251 lacks. (Since 1.3.) */
CHATMIND_C_API chatmind_status
chatmind_conversation_reply_utf16(chatmind_conversation* conversation, const char16_t* text,
                                  const char16_t** reply, chatmind_error* error);

/* Whether replies record why they were given (non-zero) or not (the
 * default, and cheaper). */
CHATMIND_C_API chatmind_status chatmind_conversation_set_explaining(
    chatmind_conversation* conversation, int explaining, chatmind_error* error);

/* What decided a reply: CHATMIND_SOURCE_NONE (0), _EXACT_PHRASE,
 * _INDEXED_SENTENCE, _PAREN_RULE, _BRACE_RULE, _ESCAPE_PHRASE,
 * _INITIAL_PHRASE and _FALLBACK (7), the rows of chatmind/reply_sources.h,
 * which says what each means. */
typedef enum chatmind_source {
#define CHATMIND_SOURCE_ENUMERATOR_(c_name, cpp_name, api_name, summary, bare) \
  CHATMIND_SOURCE_##c_name,
  CHATMIND_REPLY_SOURCES(CHATMIND_SOURCE_ENUMERATOR_)
#undef CHATMIND_SOURCE_ENUMERATOR_
} chatmind_source;

/* The stable name of `source`, a chatmind_source, as the HTTP API and the
 * bindings call it: "none", "exact_phrase", ..., "fallback"; NULL for a
 * value that is none. The text is static. (Since 1.1.) */
CHATMIND_C_API const char* chatmind_source_name(int source);

/* Why a reply was given. Texts are in the conversation's encoding, "" where
 * the source has none. */
typedef struct chatmind_explanation {
  chatmind_source source;
  /* The sentence of the text that matched (indexed sentence, paren and
   * brace rules). */
  const char* sentence;
  /* The key of the phrase pair or rule that answered. */
  const char* key;
  /* Indexed sentence: the index entry that matched. */
  const char* index_entry;
  /* Indexed sentence: the significant words shared with the entry. Paren
   * rule: the words of its key. Brace rule: the ignored word. */
  const char* const* words;
  size_t word_count;
  /* Whether the pair (previous reply, text) was learned, and the pair. */
  int learned;
  const char* learned_key;
  const char* learned_reply;
} chatmind_explanation;

/* Fills *explanation with why the last reply given while explaining was on
 * was given; its texts belong to the conversation. */
CHATMIND_C_API chatmind_status chatmind_conversation_explanation(
    chatmind_conversation* conversation, chatmind_explanation* explanation, chatmind_error* error);

/* Sets *summary to the sentence that says why the last reply given while
 * explaining was on was given ("exact phrase: the text equals the key
 * «Привет!»"), and *learned to the one that names the pair it taught the
 * mind ("learned the pair «…» -> «…»"), "" when it taught none; in the
 * conversation's encoding, owned by the conversation. (Since 1.1.) */
CHATMIND_C_API chatmind_status chatmind_conversation_summary(chatmind_conversation* conversation,
                                                             const char** summary,
                                                             const char** learned,
                                                             chatmind_error* error);

/* The conversation's state as bytes, which chatmind_conversation_restore
 * continues from, in this or another process, over this or another mind.
 * Sets *bytes and *size; the bytes belong to the conversation. */
CHATMIND_C_API chatmind_status chatmind_conversation_state(chatmind_conversation* conversation,
                                                           const void** bytes, size_t* size,
                                                           chatmind_error* error);

/* Continues from `size` bytes at `bytes` that chatmind_conversation_state
 * gave. Bytes that are no such state fail with CHATMIND_ERROR_BAD_STATE and
 * leave the conversation unchanged. */
CHATMIND_C_API chatmind_status chatmind_conversation_restore(chatmind_conversation* conversation,
                                                             const void* bytes, size_t size,
                                                             chatmind_error* error);

#ifdef __cplusplus
}
#endif

#endif /* CHATMIND_CHATMIND_C_H_ */
