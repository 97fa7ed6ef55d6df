/*
 * Checks a mind file's bytes for things the engine would read differently than meant, without
 * loading the mind. The file is cut into lines as the engine cuts them and paired into key and
 * value lines. Each pair is classified and checked according to its kind. Checker collects
 * findings and per-kind counts as it walks, then sorts the findings by line and adds summary
 * lines. Quoted text is converted from Windows-1251 to UTF-8, so the whole report is UTF-8.
 */
#include "mind_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "chatmind/windows1251.hpp"
#include "encoding.h"
#include "format/mind_format.h"
#include "text/words.h"

namespace chatmind::tool {
namespace {

// Counted in bytes of Windows-1251, where each character is a single byte, so a quote shows up to
// 60 characters.
constexpr std::size_t kLongestQuote = 60;

// How messages name a bracketed form; no other kind is named.
std::string_view BracketFormName(RecordKind kind) {
  switch (kind) {
    case RecordKind::kParenRule:
      return "paren rule";
    case RecordKind::kBarRecord:
      return "bar record";
    case RecordKind::kBraceRule:
      return "brace rule";
    case RecordKind::kBracketRecord:
      return "bracket record";
    default:
      // CheckRuleKey passes only paren and brace rules, so its messages never get the empty name.
      return {};
  }
}

bool IsTag(std::string_view line) {
  // A line counts as a tag only when it equals a tag's key line exactly, byte for byte and case
  // included.
  return std::any_of(kRecordTags.begin(), kRecordTags.end(),
                     [line](const RecordTag& tag) { return tag.key_line == line; });
}

bool IsTerminator(char byte) { return byte == '.' || byte == '?' || byte == '!'; }

// This is the Windows-1251 to UTF-8 direction, which never fails.
std::string ToUtf8(std::string_view text) { return Codec(Encoding::kUtf8).ToUser(text); }

// Quotes the file's Windows-1251 text in « » as UTF-8, cut when long;
// control bytes are shown as \xNN.
std::string Quote(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size() && i < kLongestQuote; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Control bytes are escaped before conversion so that they show as visible text; a tab becomes
    // \x09.
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      // Bytes from 0x80 upward stay raw here and are converted to UTF-8 together with the rest by
      // ToUtf8.
      shown += text[i];
    }
  }
  // The cut counts bytes, so a 70-byte value shows its first 60 bytes followed by "…»".
  return "«" + ToUtf8(shown) + (text.size() > kLongestQuote ? "…»" : "»");
}

std::string Quote(char byte) { return Quote(std::string_view(&byte, 1)); }

// Why a question or ignored word can never equal a word of a sentence, or
// nothing when it can.
std::optional<std::string> WhyNeverAWord(std::string_view word) {
  for (char c : word) {
    // A byte that LowercaseByte changes is an upper-case letter. The loop stops at the first
    // offending byte, and that byte decides the reason given.
    if (LowercaseByte(c) != c)
      return std::string("it holds the upper-case letter ") + Quote(c) +
             ", and words are compared in lower case";
    if (c == ' ') return std::string("it holds a space, which separates words");
    if (!IsWordByte(c)) return "it holds " + Quote(c) + ", which separates words";
  }
  // Only lower-case word bytes are left, yet a lone mark makes no word.
  if (SplitWords(word).unfinished != word) return "a lone " + Quote(word) + " is no word";
  return std::nullopt;
}

// The lines of a file as the engine cuts them, up to the 0x1A that ends it.
std::vector<std::string_view> LinesOf(std::string_view content) {
  std::vector<std::string_view> lines;
  MindFileLines reader(content);
  for (std::string_view line; reader.Next(line);) lines.push_back(line);
  return lines;
}

// Whether `line` holds UTF-8 encoded characters beyond ASCII and nothing
// that is not UTF-8: then the file was most likely saved as UTF-8.
bool LooksLikeUtf8(std::string_view line) {
  bool multibyte = false;
  for (std::size_t i = 0; i < line.size();) {
    // A length of 0 means no valid UTF-8 sequence starts at i, which rules out the whole line at
    // once.
    const std::size_t length = Utf8SequenceLength(line.substr(i));
    if (length == 0) return false;
    multibyte = multibyte || length > 1;
    i += length;
  }
  // A line of pure ASCII returns false, because it reads the same in both encodings.
  return multibyte;
}

// Tallies for the summary: records counted by kind, pairs skipped for an empty line, and the
// question and ignored words in file order.
struct Counts {
  std::map<RecordKind, long> records;
  long skipped = 0;
  std::vector<std::string_view> question_words, ignored_words;
};

// Run moves report_ out while counts_ keeps growing, so CheckMind makes a fresh Checker for every
// call.
class Checker {
 public:
  CheckReport Run(std::string_view bytes) {
    // Only a 0x1A followed by more bytes gets a warning. With 100 bytes and the 0x1A at offset 90,
    // the warning names the 9 bytes after it; a 0x1A as the last byte is a normal end.
    if (const std::size_t end = bytes.find('\x1A');
        end != std::string_view::npos && end + 1 < bytes.size()) {
      Warn(LineOf(bytes, end), "a 0x1A byte ends the file here; the " +
                                   std::to_string(bytes.size() - end - 1) +
                                   " bytes after it are never read");
    }
    const std::vector<std::string_view> lines = LinesOf(bytes);
    CheckBytes(lines);
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
      CheckRecord(static_cast<long>(i) + 1, LineText(lines[i]), LineText(lines[i + 1]));
    }
    // With an odd count, the last line has no value line and the loop above never reaches it.
    if (lines.size() % 2 == 1) {
      Warn(static_cast<long>(lines.size()),
           "the last line has no partner and is ignored: " + Quote(lines.back()));
    }
    // Findings arrive in check order: the 0x1A warning first, then the byte checks, then the
    // record checks. The stable sort orders them by line but keeps the order of findings that
    // share a line.
    std::stable_sort(report_.findings.begin(), report_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    Summarize();
    return std::move(report_);
  }

 private:
  static long LineOf(std::string_view content, std::size_t offset) {
    return 1 + static_cast<long>(std::count(
                   content.begin(), content.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  }

  void Warn(long line, std::string message) {
    report_.findings.push_back({line, std::move(message)});
  }

  // A NUL is reported on every line that holds one. The UTF-8 hint is given only once, at the
  // first line that looks like UTF-8.
  void CheckBytes(const std::vector<std::string_view>& lines) {
    bool utf8_reported = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const long number = static_cast<long>(i) + 1;
      if (lines[i].find('\0') != std::string_view::npos) {
        Warn(number,
             "a NUL byte (0x00), which a mind file cannot hold: the line's text ends there");
      }
      if (!utf8_reported && LooksLikeUtf8(lines[i])) {
        utf8_reported = true;
        Warn(number,
             "this looks like UTF-8, but mind files are Windows-1251: convert the file with "
             "iconv -f UTF-8 -t WINDOWS-1251");
      }
    }
  }

  void CheckRecord(long number, std::string_view key, std::string_view value) {
    // If either line is empty, the engine skips the pair, so no other check runs on it.
    if (key.empty() || value.empty()) {
      ++counts_.skipped;
      CheckSkipped(number, key, value);
      return;
    }
    // A tag in the value position suggests that an extra or missing line earlier shifted the
    // pairing; the finding names the value line.
    if (IsTag(value)) {
      Warn(number + 1, "the value line " + Quote(value) +
                           " is a tag: are the records from here on one line off?");
    }
    const KeyLine key_line = ClassifyKeyLine(key);
    // Counting happens before the checks by kind, so the summary also counts records whose kind
    // gets no checks.
    ++counts_.records[key_line.kind];
    switch (key_line.kind) {
      case RecordKind::kPhrasePair:
        CheckPhraseKey(number, key);
        break;
      case RecordKind::kParenRule:
      case RecordKind::kBraceRule:
        CheckRuleKey(number, key_line);
        break;
      case RecordKind::kQuestionWord:
      case RecordKind::kIgnoredWord:
        // Question and ignored words sit on the value line, so their findings are numbered number
        // + 1.
        CheckListWord(number + 1, key_line.kind == RecordKind::kQuestionWord, value);
        break;
      default:  // never matched, or free text
        break;
    }
  }

  void CheckListWord(long number, bool question, std::string_view word) {
    (question ? counts_.question_words : counts_.ignored_words).push_back(word);
    if (const auto why = WhyNeverAWord(word)) {
      Warn(number, std::string(question ? "the question word " : "the ignored word ") +
                       Quote(word) + " can never equal a word: " + *why);
    }
  }

  void CheckSkipped(long number, std::string_view key, std::string_view value) {
    const std::string lines = "lines " + std::to_string(number) + "-" + std::to_string(number + 1);
    if (key.empty() && value.empty()) {
      Warn(number, lines + " are empty: a record is skipped there");
      return;
    }
    const bool key_empty = key.empty();
    // The finding points at the empty line: the key's number when the key is empty, otherwise the
    // value's. The message quotes the other, non-empty line.
    Warn(key_empty ? number : number + 1,
         lines + ": the record is skipped because its " + (key_empty ? "key" : "value") +
             " line is empty, and " + Quote(key_empty ? value : key) +
             " is lost; an empty line does not separate records, so if none was meant here, "
             "every later record is read one line off");
  }

  void CheckRuleKey(long number, const KeyLine& rule) {
    const bool paren = rule.kind == RecordKind::kParenRule;
    const std::string_view key = rule.inner_key;
    const TextWords split = SplitWords(key);
    // The engine lowercases the word it loses; quote it as the key spells it.
    const std::string_view lost = key.substr(key.size() - split.unfinished.size());
    const std::string described =
        "the " + std::string(BracketFormName(rule.kind)) + " key " + Quote(key);
    if (split.words.empty()) {
      const std::string why = lost.empty() ? " has no word"
                                           : " has no word (its only word " + Quote(lost) +
                                                 " is lost without a final «.», «?» or «!»)";
      // A key ending in '?' is called a question and anything else a statement; this only affects
      // the wording of the message.
      const std::string kind = !key.empty() && key.back() == '?' ? "question" : "statement";
      Warn(number,
           described + why +
               (paren ? ", so it answers every " + kind + " without a question word or " + "«не»"
                      : ", so it never answers"));
    } else if (!lost.empty()) {
      Warn(number, described + " loses its last word " + Quote(lost) +
                       ": a word ends only where a separator follows; end the key with " +
                       "«.», «?» or «!»");
    }
  }

  void CheckPhraseKey(long number, std::string_view key) {
    // Each phrase key gets at most one finding: the look-alike one if it applies, otherwise the
    // missing-terminator one.
    if (const auto look_alike = LookAlike(key)) {
      Warn(number, "the key line " + Quote(key) + " is not " + *look_alike +
                       ", so it is read as a phrase key");
    } else if (!IsTerminator(key.back())) {
      Warn(number, "the phrase key " + Quote(key) +
                       " does not end in «.», «?» or «!»: it can never match a line exactly, "
                       "and the text after its last terminator is in no index entry");
    }
  }

  // What a phrase key line was most likely meant to be (a tag or a bracketed
  // key) and why it is not, or nothing.
  static std::optional<std::string> LookAlike(std::string_view key) {
    // For a key of spaces only, find_first_not_of returns npos, and min turns that into
    // key.size(), which leaves core empty.
    const std::size_t leading = std::min(key.find_first_not_of(' '), key.size());
    std::string_view core = key.substr(leading);
    // If only blanks remain, kept is npos and kept + 1 wraps to 0, so trailing is false and core
    // becomes empty.
    const std::size_t kept = core.find_last_not_of(" \t\r");
    const bool trailing = kept + 1 < core.size();
    core = core.substr(0, kept + 1);
    if (core.empty()) return std::nullopt;
    std::vector<std::string> reasons;
    // Exactly one leading space is the only spacing that adds no reason. The reasons are used only
    // if the core later matches a tag or a bracket form.
    if (leading == 0) reasons.push_back("no leading space");
    if (leading > 1) reasons.push_back("more than one leading space");
    if (trailing) reasons.push_back("blanks after the end");
    std::string upper(core);
    // Only ASCII letters are raised to upper case; bytes above 0x7F stay as they are.
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (const RecordTag& tag : kRecordTags) {
      // The tag's key line is compared without its first byte, the leading space that core no
      // longer has.
      if (upper != tag.key_line.substr(1)) continue;
      if (upper != core) reasons.push_back("lower-case letters");
      return "the tag " + Quote(tag.key_line) + " (" + Join(reasons) + ")";
    }
    for (const BracketForm& form : kBracketForms) {
      if (core.front() != form.opener) continue;
      const bool closed = core.size() >= 2 && core.back() == form.closer;
      // An unclosed opener counts as a broken bracketed key only when it is spaced like one, with
      // exactly one leading space.
      if (!closed && leading == 1) {
        reasons.push_back(std::string("its last byte is not ") + Quote(form.closer));
      } else if (!closed) {
        return std::nullopt;  // an ordinary phrase that starts with a bracket
      }
      return "a " + std::string(BracketFormName(form.kind)) + " (" + Join(reasons) + ")";
    }
    return std::nullopt;
  }

  static std::string Join(const std::vector<std::string>& parts) {
    std::string joined;
    // {"a", "b"} joins to "a, b".
    for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
    return joined;
  }

  static std::string List(const std::vector<std::string_view>& words) {
    std::string listed;
    for (std::string_view word : words) listed += (listed.empty() ? "" : ", ") + ToUtf8(word);
    return listed;
  }

  // operator[] inserts a zero count for a kind never seen, so every kind in the summary prints a
  // number, 0 included.
  std::string Count(RecordKind kind) { return std::to_string(counts_.records[kind]); }

  void Summarize() {
    auto& summary = report_.summary;
    summary.push_back(Count(RecordKind::kPhrasePair) + " phrase pairs, " +
                      Count(RecordKind::kParenRule) + " paren rules, " +
                      Count(RecordKind::kBraceRule) + " brace rules, " +
                      Count(RecordKind::kBarRecord) + " bar and " +
                      Count(RecordKind::kBracketRecord) + " bracket records");
    summary.push_back(Count(RecordKind::kEscapePhrase) + " escape phrases, " +
                      Count(RecordKind::kInitialPhrase) + " initial phrases, " +
                      Count(RecordKind::kThought) + " thoughts (dropped), " +
                      std::to_string(counts_.skipped) + " skipped records");
    // Words are listed in file order, with duplicates kept.
    summary.push_back(std::to_string(counts_.question_words.size()) +
                      " question words: " + List(counts_.question_words));
    summary.push_back(std::to_string(counts_.ignored_words.size()) +
                      " ignored words: " + List(counts_.ignored_words));
  }

  CheckReport report_;
  Counts counts_;
};

}  // namespace

CheckReport CheckMind(std::string_view bytes) { return Checker().Run(bytes); }

}  // namespace chatmind::tool
