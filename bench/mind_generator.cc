/*
 * Generates synthetic mind files and mixes of test lines from one seeded Random, so a seed fixes
 * both. WriteMind draws a vocabulary sized by the shape and writes the phrase pairs, then the
 * tagged and bracketed records, through a buffered RecordWriter. Along the way it keeps a sample
 * of phrase keys, their indexable sentences and every paren and brace rule key. MakeLines builds
 * lines from those stores, so it must follow WriteMind on the same generator. Every record line
 * ends with CRLF.
 */
#include "mind_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace chatmind::bench {
namespace {

// The most phrase keys kept for exact-phrase lines.
constexpr std::size_t kKeptKeys = 4096;
// The buffer is written out once it holds 1 MiB.
constexpr std::size_t kFlushBytes = 1 << 20;

// Buffers the mind file, so that writing stays a small part of generating.
class RecordWriter {
 public:
  explicit RecordWriter(const std::string& path)
      : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) throw std::runtime_error("cannot create " + path);
    // Twice the threshold, since a line is flushed only after it ends and may take the buffer past
    // kFlushBytes.
    buffer_.reserve(2 * kFlushBytes);
  }

  // The line being built; EndLine() closes it.
  std::string& Out() { return buffer_; }

  void EndLine() {
    buffer_ += "\r\n";
    // Flushing only at line ends means the file never holds a partial line before Finish.
    if (buffer_.size() >= kFlushBytes) Flush();
  }

  void Line(std::string_view text) {
    buffer_ += text;
    EndLine();
  }

  std::uint64_t Finish() {
    Flush();
    // `release` hands the file to this fclose, so the Closer does not close it again. A failure to
    // close throws as a write failure.
    if (std::fclose(file_.release()) != 0) throw std::runtime_error("cannot write " + path_);
    return written_;
  }

 private:
  struct Closer {
    // Closes the file when the writer is destroyed without Finish, e.g. when generation throws.
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void Flush() {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) {
      throw std::runtime_error("cannot write " + path_);
    }
    written_ += buffer_.size();
    buffer_.clear();
  }

  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

std::size_t Share(std::size_t pairs, std::size_t per_thousand) {
  // Rounds to the nearest per_thousand per thousand, never below 1: 1,000 pairs at 20 gives 20; 10
  // pairs at 5 gives (50 + 500) / 1000 = 0, raised to 1.
  return std::max<std::size_t>(1, (pairs * per_thousand + 500) / 1000);
}

template <typename T>
void Shuffle(std::vector<T>& items, Random& random) {
  // Fisher–Yates: from the back, each position swaps with one drawn by Below(i) among the first i.
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random.Below(i)]);
}

bool Contains(const std::vector<WordId>& words, WordId word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

MindShape ShapeFor(std::size_t phrase_pairs) {
  MindShape shape;
  shape.phrase_pairs = phrase_pairs;
  shape.paren_rules = Share(phrase_pairs, 20);
  shape.brace_rules = Share(phrase_pairs, 20);
  shape.bar_records = Share(phrase_pairs, 5);
  shape.bracket_records = Share(phrase_pairs, 5);
  shape.thoughts = Share(phrase_pairs, 1);
  // Text keeps bringing new word forms as it grows (Heaps' law): the real
  // text of data/default.mind has about 7 N^0.6 distinct words in its
  // first N, and a pair of the generated minds holds about 20 words. Which
  // words a mind holds decides how much of its vocabulary stays in cache.
  shape.words =
      std::max(Vocabulary::kSmallest, static_cast<std::size_t>(43 * std::pow(phrase_pairs, 0.6)));
  return shape;
}

std::string_view LineKindName(LineKind kind) {
  constexpr std::string_view kNames[kLineKinds] = {"exact phrase", "indexed sentence", "paren rule",
                                                   "brace rule", "miss"};
  // The index is the kind's value, so the names must stay in the order of LineKind.
  return kNames[static_cast<std::size_t>(kind)];
}

MindGenerator::MindGenerator(std::uint64_t seed) : random_(seed) {}

std::uint64_t MindGenerator::WriteMind(const MindShape& shape, const std::string& path) {
  // emplace replaces any earlier vocabulary and the stores are cleared with it, so after a second
  // call MakeLines draws from the second mind only.
  vocabulary_.emplace(random_, shape.words);
  kept_keys_.clear();
  indexable_sentences_.clear();
  paren_keys_.clear();
  brace_keys_.clear();
  RecordWriter out(path);

  // Spreads the kept keys over the whole file: with 100,000 pairs the stride is 24, so pairs 0,
  // 24, 48 and on are kept until 4,096 are held.
  const std::size_t stride = std::max<std::size_t>(1, shape.phrase_pairs / kKeptKeys);
  std::vector<WordSentence> key;
  for (std::size_t pair = 0; pair < shape.phrase_pairs; ++pair) {
    // Most keys are one sentence, some two or three.
    const std::size_t roll = random_.Below(10);
    // Rolls 0–5 give one sentence, 6–8 two and 9 three: 60, 30 and 10 per cent.
    key.resize(roll < 6 ? 1 : roll < 9 ? 2 : 3);
    // The buffer may still hold earlier lines, so `start` marks where this key begins and the kept
    // text is the key alone.
    const std::size_t start = out.Out().size();
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (i > 0) out.Out() += ' ';
      DrawSentence(key[i]);
      AppendSentence(key[i], out.Out());
    }
    if (pair % stride == 0 && kept_keys_.size() < kKeptKeys) Keep(key, out.Out().substr(start));
    out.EndLine();
    // Each pair's reply is one or two sentences of prose.
    AppendProse(2, out.Out());
    out.EndLine();
  }

  // A tagged record is two lines: the tag, then its value.
  const auto tagged = [&out](std::size_t count, std::string_view tag, auto&& append_value) {
    for (std::size_t i = 0; i < count; ++i) {
      out.Line(tag);
      append_value(out.Out());
      out.EndLine();
    }
  };
  // A bracketed record is the key between its brackets on one line, then one or two sentences of
  // prose.
  const auto bracketed = [&out, this](std::size_t count, std::string_view open, char close,
                                      auto&& append_key) {
    for (std::size_t i = 0; i < count; ++i) {
      out.Out() += open;
      append_key(out.Out());
      out.Out() += close;
      out.EndLine();
      AppendProse(2, out.Out());
      out.EndLine();
    }
  };
  const auto prose = [this](std::string& text) { AppendProse(1, text); };
  const auto sentence = [this](std::string& text) {
    WordSentence drawn;
    DrawSentence(drawn);
    AppendSentence(drawn, text);
  };
  // Returns a writer that draws a key with `draw`, stores it in `keys` for MakeLines and writes
  // it.
  const auto new_rule = [this](std::vector<RuleKey>& keys, RuleKey (MindGenerator::*draw)()) {
    return [this, &keys, draw](std::string& text) {
      keys.push_back((this->*draw)());
      AppendRuleKey(keys.back(), text);
    };
  };
  const auto word_list = [&tagged, this](std::string_view tag, auto ids) {
    for (WordId id : ids) {
      tagged(1, tag, [&](std::string& text) { text += vocabulary_->Word(id); });
    }
  };

  // The sections follow the phrase pairs in this order, each sized by the shape.
  tagged(shape.thoughts, " <THOUGHT>", prose);
  bracketed(shape.paren_rules, " (", ')', new_rule(paren_keys_, &MindGenerator::DrawParenKey));
  bracketed(shape.bar_records, " |", '|', sentence);
  bracketed(shape.brace_rules, " {", '}', new_rule(brace_keys_, &MindGenerator::DrawBraceKey));
  bracketed(shape.bracket_records, " [", ']', sentence);
  word_list(" <QUESTION>", vocabulary_->QuestionWords());
  // The ignored words are written as ids 0 through kIgnoredWords − 1.
  std::vector<WordId> ignored(Vocabulary::kIgnoredWords);
  for (std::size_t i = 0; i < ignored.size(); ++i) ignored[i] = static_cast<WordId>(i);
  word_list(" <IGNORED>", ignored);
  tagged(shape.escape_phrases, " <ESCAPE>", prose);
  tagged(shape.initial_phrases, " <INITIAL>", prose);
  return out.Finish();
}

void MindGenerator::Keep(const std::vector<WordSentence>& key, std::string text) {
  kept_keys_.push_back(std::move(text));
  for (const WordSentence& sentence : key) {
    const auto significant =
        std::count_if(sentence.words.begin(), sentence.words.end(),
                      [this](WordId word) { return !vocabulary_->IsIgnored(word); });
    // Only sentences with at least two significant words can make an indexed-sentence line, since
    // that line takes two of them.
    if (significant >= 2) indexable_sentences_.push_back(sentence);
  }
}

void MindGenerator::DrawSentence(WordSentence& sentence) {
  // 3 to 12 words, 6 or 7 on average.
  sentence.words.resize(3 + std::min(random_.Below(6), random_.Below(6)) + random_.Below(5));
  for (WordId& word : sentence.words) word = vocabulary_->Sample(random_);
  sentence.terminator = DrawTerminator();
}

char MindGenerator::DrawTerminator() {
  const std::size_t roll = random_.Below(20);
  // Rolls 0–10 give a full stop, 11–16 a question mark and 17–19 an exclamation mark: 55, 30 and
  // 15 per cent.
  return roll < 11 ? '.' : roll < 17 ? '?' : '!';
}

void MindGenerator::AppendSentence(const WordSentence& sentence, std::string& out) {
  for (std::size_t i = 0; i < sentence.words.size(); ++i) {
    // Percent(10) decides whether a gap between words is a comma.
    if (i > 0) out += random_.Percent(10) ? ", " : " ";
    const std::size_t start = out.size();
    out += vocabulary_->Word(sentence.words[i]);
    if (i == 0) out[start] = Capital(out[start]);
  }
  out += sentence.terminator;
}

void MindGenerator::AppendProse(std::size_t max_sentences, std::string& out) {
  WordSentence sentence;
  // Between draws the number of sentences, from 1 to max_sentences.
  const std::size_t count = random_.Between(1, max_sentences);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    DrawSentence(sentence);
    AppendSentence(sentence, out);
  }
}

MindGenerator::RuleKey MindGenerator::DrawParenKey() {
  // Topic words, now and then with a question word; a few keys lack the
  // terminator, as hand-written ones do, and so lose their last word.
  RuleKey key;
  key.words.resize(random_.Between(1, 3));
  for (WordId& word : key.words) word = vocabulary_->SampleSignificant(random_);
  key.terminator = DrawTerminator();
  // Half of the question keys gain a question word at the front.
  if (key.terminator == '?' && random_.Percent(50)) {
    const auto questions = vocabulary_->QuestionWords();
    key.words.insert(key.words.begin(), questions[random_.Below(questions.size())]);
  }
  // Only keys of two or more words drop the terminator, so ParenRuleLine, which then leaves out
  // the last word, still has one.
  if (key.words.size() >= 2 && random_.Percent(5)) key.terminator = '\0';
  return key;
}

MindGenerator::RuleKey MindGenerator::DrawBraceKey() {
  // An ignored word, the most frequent first, and perhaps some others.
  RuleKey key;
  WordId ignored;
  // Draws until an ignored word comes up, so ignored words appear in the proportion in which
  // Sample returns them.
  do {
    ignored = vocabulary_->Sample(random_);
  } while (!vocabulary_->IsIgnored(ignored));
  key.words.push_back(ignored);
  // Adds zero to two more words of any kind.
  for (std::size_t extra = random_.Below(3); extra > 0; --extra) {
    key.words.push_back(vocabulary_->Sample(random_));
  }
  key.terminator = DrawTerminator();
  return key;
}

void MindGenerator::AppendRuleKey(const RuleKey& key, std::string& out) const {
  for (std::size_t i = 0; i < key.words.size(); ++i) {
    if (i > 0) out += ' ';
    out += vocabulary_->Word(key.words[i]);
  }
  // A '\0' terminator writes nothing.
  if (key.terminator) out += key.terminator;
}

std::vector<BenchLine> MindGenerator::MakeLines(std::size_t count, const LineMix& mix) {
  // Lines come only from what WriteMind kept, so without a written mind there is nothing to draw
  // from.
  if (kept_keys_.empty() || indexable_sentences_.empty()) {
    throw std::logic_error("MakeLines needs a written mind with enough phrase pairs");
  }
  std::vector<BenchLine> lines;
  lines.reserve(count);
  std::array<std::size_t, kLineKinds> made{};
  for (std::size_t i = 0; i < count; ++i) {
    // The kind furthest behind its share comes next.
    std::size_t next = 0;
    double behind = -1e300;
    for (std::size_t kind = 0; kind < kLineKinds; ++kind) {
      // Lag is the kind's due count so far less what it has made. With shares 0.4 and 0.6 the
      // kinds run 1, 0, 1, …; on a tie the lower kind wins, since only a larger lag replaces.
      const double lag = mix[kind] * static_cast<double>(i + 1) - static_cast<double>(made[kind]);
      if (lag > behind) behind = lag, next = kind;
    }
    ++made[next];
    // In the order of LineKind.
    static constexpr std::string (MindGenerator::*kMakers[kLineKinds])() = {
        &MindGenerator::ExactPhraseLine, &MindGenerator::IndexedSentenceLine,
        &MindGenerator::ParenRuleLine, &MindGenerator::BraceRuleLine, &MindGenerator::MissLine};
    // The makers are indexed by kind, so they follow LineKind's order.
    lines.push_back({static_cast<LineKind>(next), (this->*kMakers[next])()});
  }
  return lines;
}

std::string MindGenerator::ExactPhraseLine() {
  // The exact text of a kept key.
  return kept_keys_[random_.Below(kept_keys_.size())];
}

// Two significant words of a phrase key's sentence, in a sentence of the
// same kind whose other words are ignored ones.
std::string MindGenerator::IndexedSentenceLine() {
  const WordSentence& source = indexable_sentences_[random_.Below(indexable_sentences_.size())];
  std::vector<std::size_t> significant;
  for (std::size_t i = 0; i < source.words.size(); ++i) {
    if (!vocabulary_->IsIgnored(source.words[i])) significant.push_back(i);
  }
  // Shuffling and taking the first two picks two distinct significant positions.
  Shuffle(significant, random_);
  std::vector<WordId> chosen = {source.words[significant[0]], source.words[significant[1]]};
  for (WordId word : source.words) {
    // The negation, and question words in a question, keep the line the same kind as its source.
    const bool keeps_kind = word == vocabulary_->Negation() ||
                            (source.terminator == '?' && vocabulary_->IsQuestionWord(word));
    if (keeps_kind && !Contains(chosen, word)) chosen.push_back(word);
  }
  // Adds up to 4 neutral ignored words and no unknown ones.
  return Line(chosen, 4, 0, source.terminator);
}

// Every word that the rule counts, among ignored words.
std::string MindGenerator::ParenRuleLine() {
  const RuleKey& key = paren_keys_[random_.Below(paren_keys_.size())];
  std::vector<WordId> counted = key.words;
  // A key written without a terminator lost its last word in the mind, so the line leaves it out
  // and ends with a full stop.
  if (!key.terminator) counted.pop_back();
  return Line(counted, 3, 0, key.terminator ? key.terminator : '.');
}

// The rule's ignored word, and whatever keeps the kind, among unknown
// words: no phrase or paren rule can answer before the brace rules.
std::string MindGenerator::BraceRuleLine() {
  const RuleKey& key = brace_keys_[random_.Below(brace_keys_.size())];
  std::vector<WordId> chosen = {key.words.front()};
  for (WordId word : key.words) {
    const bool keeps_kind = word == vocabulary_->Negation() ||
                            (key.terminator == '?' && vocabulary_->IsQuestionWord(word));
    if (keeps_kind && !Contains(chosen, word)) chosen.push_back(word);
  }
  // One to three unknown words and no neutral ones.
  return Line(chosen, 0, random_.Between(1, 3), key.terminator);
}

std::string MindGenerator::MissLine() {
  // A miss holds only 3 to 8 unknown words.
  return Line({}, 0, random_.Between(3, 8), DrawTerminator());
}

std::string MindGenerator::Line(const std::vector<WordId>& known, std::size_t most_neutral,
                                std::size_t unknown, char terminator) {
  std::vector<std::string> words;
  for (WordId word : known) words.push_back(vocabulary_->Word(word));
  const auto neutral = vocabulary_->NeutralIgnoredWords();
  // Below(most_neutral + 1) gives 0 to most_neutral neutral words.
  for (std::size_t n = random_.Below(most_neutral + 1); n > 0; --n) {
    words.push_back(vocabulary_->Word(neutral[random_.Below(neutral.size())]));
  }
  for (; unknown > 0; --unknown) words.push_back(vocabulary_->UnknownWord(random_));
  // Shuffling mixes the known words in among the filler.
  Shuffle(words, random_);
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  // Every caller passes at least one word, so line[0] exists.
  line[0] = Capital(line[0]);
  return line + terminator;
}

}  // namespace chatmind::bench
