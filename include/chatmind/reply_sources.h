/* Every source a reply can come from, listed once: the C interface's
 * chatmind_source (chatmind_c.h) and C++'s chatmind::ReplySource
 * (chatmind/reply_source.hpp) are made from these rows, in this order,
 * numbered from 0; the strategies come in the order the engine asks them.
 *
 * X(C_NAME, CppName, "api_name", "summary", "summary without words") gives:
 * - C_NAME: the C enumerator's name after CHATMIND_SOURCE_;
 * - CppName: the C++ enumerator's name after k;
 * - api_name: the stable name by which the HTTP API, its metrics and the
 *   bindings call the source;
 * - summary: the sentence that says why a reply came from there, in which
 *   {key}, {sentence}, {index_entry} and {words} stand for the explanation's
 *   texts, each in «», the words separated by ", ";
 * - summary without words: the sentence when the explanation has no words,
 *   where it differs ("" where it does not). */
#ifndef CHATMIND_REPLY_SOURCES_H_
#define CHATMIND_REPLY_SOURCES_H_

/* clang-format off */
#define CHATMIND_REPLY_SOURCES(X)                                                               \
  /* no reply was composed: a text of spaces only */                                            \
  X(NONE, None, "none",                                                                         \
    "a line of spaces only gets no reply", "")                                                  \
  /* a phrase pair's key equals the text */                                                     \
  X(EXACT_PHRASE, ExactPhrase, "exact_phrase",                                                  \
    "exact phrase: the text equals the key {key}", "")                                          \
  /* an index entry shares two significant words with a sentence */                             \
  X(INDEXED_SENTENCE, IndexedSentence, "indexed_sentence",                                      \
    "indexed sentence: {sentence} shares {words} with the index entry {index_entry} of the "    \
    "pair with key {key}", "")                                                                  \
  /* every word of a paren rule's key is in a sentence */                                       \
  X(PAREN_RULE, ParenRule, "paren_rule",                                                        \
    "paren rule {key}: {sentence} holds {words}",                                               \
    "paren rule {key}: {sentence} is of its kind (the key has no word)")                        \
  /* a brace rule's key holds an ignored word of a sentence */                                  \
  X(BRACE_RULE, BraceRule, "brace_rule",                                                        \
    "brace rule {key}: {sentence} holds the ignored word {words}", "")                          \
  /* the first escape phrase not given since the last fallback */                               \
  X(ESCAPE_PHRASE, EscapePhrase, "escape_phrase",                                               \
    "escape phrase: no rule or phrase answered", "")                                            \
  /* the first initial phrase not given since the last fallback */                              \
  X(INITIAL_PHRASE, InitialPhrase, "initial_phrase",                                            \
    "initial phrase: no rule or phrase answered, every escape phrase was given", "")            \
  /* nothing answered: the fallback reply, and the history starts anew */                       \
  X(FALLBACK, Fallback, "fallback",                                                             \
    "fallback: nothing answered; the history starts anew", "")
/* clang-format on */

#endif /* CHATMIND_REPLY_SOURCES_H_ */
