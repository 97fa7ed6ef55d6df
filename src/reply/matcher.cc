/*
 * Runs the reply strategies over one Knowledge store and one ReplyHistory; each returns a reply or
 * an empty string. Every knowledge search gets fresh_, so a reply already given in the
 * conversation is never returned again. The sentence strategies share FirstSentenceReply, which
 * stops at the first sentence a search answers and fills a MatchTrace only while explaining. The
 * stock-phrase strategies share FirstNotGiven, which reads and updates the history's memo of how
 * many phrases at a list's head are given.
 */
#include "reply/matcher.h"

#include "text/index_entry.h"
#include "text/sentences.h"

namespace chatmind {

Matcher::Matcher(const Knowledge& knowledge, ReplyHistory& history)
    : knowledge_(knowledge), history_(history), fresh_([&history](std::string_view reply) {
        return !reply.empty() && !history.Contains(reply);
      }) {}

std::string Matcher::ExactPhrase(std::string_view text, ReplyExplanation* explanation) const {
  const std::optional<PhrasePair> pair = knowledge_.FirstPhrase(text, fresh_);
  // The key is recorded only when a pair was found.
  if (!pair) return {};
  if (explanation) explanation->key = pair->key;
  return std::string(pair->reply);
}

std::string Matcher::IndexedSentence(std::string_view text, ReplyExplanation* explanation) const {
  MatchTrace trace;
  std::string reply =
      FirstSentenceReply(text, &Knowledge::MatchIndexedSentence, explanation, trace);
  // trace.item is a position in the sentence index here; the entry is rebuilt from that entry's
  // sentence and its phrase position, so «Hi?» at 12 is shown as «Hi 12?», with that phrase's key
  // beside it.
  if (!reply.empty() && explanation) {
    const IndexEntry& entry = knowledge_.lists().SentenceIndex()[trace.item];
    explanation->index_entry =
        MakeIndexEntry(entry.sentence(knowledge_.lists().PhraseKeys()), entry.position());
    explanation->key = knowledge_.lists().PhraseKeys()[entry.position()];
  }
  return reply;
}

std::string Matcher::ParenRule(std::string_view text, ReplyExplanation* explanation) const {
  MatchTrace trace;
  std::string reply = FirstSentenceReply(text, &Knowledge::MatchParenRule, explanation, trace);
  if (!reply.empty() && explanation) explanation->key = knowledge_.lists().ParenKeys()[trace.item];
  return reply;
}

std::string Matcher::BraceRule(std::string_view text, ReplyExplanation* explanation) const {
  MatchTrace trace;
  std::string reply = FirstSentenceReply(text, &Knowledge::MatchBraceRule, explanation, trace);
  if (!reply.empty() && explanation) explanation->key = knowledge_.lists().BraceKeys()[trace.item];
  return reply;
}

std::string Matcher::EscapePhrase(std::string_view, ReplyExplanation*) const {
  return FirstNotGiven(StockList::kEscape, knowledge_.lists().EscapePhrases());
}

std::string Matcher::InitialPhrase(std::string_view, ReplyExplanation*) const {
  return FirstNotGiven(StockList::kInitial, knowledge_.lists().InitialPhrases());
}

std::string Matcher::FirstSentenceReply(std::string_view text, SentenceSearch search,
                                        ReplyExplanation* explanation, MatchTrace& trace) const {
  SentenceScanner sentences(text);
  std::string_view sentence;
  while (sentences.Next(sentence)) {
    // A null trace lets the search skip recording what it matched when nothing is explained.
    std::string reply = (knowledge_.*search)(sentence, fresh_, explanation ? &trace : nullptr);
    if (reply.empty()) continue;
    if (explanation) {
      explanation->sentence = sentence;
      explanation->words = trace.words;
    }
    return reply;
  }
  return {};
}

std::string Matcher::FirstNotGiven(StockList list, const TextList& phrases) const {
  // A conversation gives the stock phrases one after the other, so the
  // walk would otherwise pass every phrase given so far on every reply.
  const std::uint64_t version = knowledge_.lists_version();
  // The memo counts only under the current lists version; any other version gives 0 and the walk
  // starts over. With 3 remembered, phrases 3 and 4 given and 5 not, the walk stops at 5 and
  // remembers 5; when no phrase is fresh, the size is remembered and an empty reply returned.
  std::size_t at = history_.GivenHead(list, version);
  while (at < phrases.size() && !fresh_(phrases[at])) ++at;
  history_.RememberGivenHead(list, version, at);
  return at < phrases.size() ? std::string(phrases[at]) : std::string();
}

}  // namespace chatmind
