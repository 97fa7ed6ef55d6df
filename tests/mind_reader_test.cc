/*
 * Tests the reading of mind files into MindLists. ReadMindContent turns bytes into lists, pairing
 * key and value lines, sorting tagged and bracketed keys into their own lists, and building
 * sentence index entries whose numbers are phrase-pair positions. It can run on one thread or on
 * several that cut the bytes into parts, and the tests require identical lists either way.
 * ReadMindFile and ReadFileContents get the bytes from a regular file, in parts, or from a pipe,
 * whole. Their failures are checked for status code, system error and message prefix.
 */
#include "format/mind_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <thread>

#include "io/mind_file.h"

#include "support/random_mind.h"
#include "support/test_support.h"

namespace chatmind {
namespace {

using test::MindFile;
using test::TempDir;
using test::W;
using test::WriteBytes;

// Uses the default thread count, so the small cases here go through the same path a plain load
// takes.
MindLists Loaded(std::string_view content) { return ReadMindContent(std::string(content)); }

// Every list a load fills, for comparing whole minds.
std::vector<test::Texts> LoadedLists(const MindLists& mind) {
  // Each list becomes a plain vector, so a mismatch shows which list and which line differ.
  std::vector<test::Texts> lists;
  for (std::size_t l = 0; l < kFileBackedLists; ++l) {
    const TextList& list = mind[static_cast<ListName>(l)];
    lists.emplace_back(list.begin(), list.end());
  }
  // The index texts go last, so a difference in positions or sentence order also fails the
  // comparison.
  lists.push_back(test::EntryTexts(mind));
  return lists;
}

// Traced: two phrase pairs; a paren, a brace, a question and an escape tag pair; a thought pair
// that is dropped; an empty key that skips itself and "Пока!"; an initial-phrase pair; and "Кто
// ты?", left without a value and not read.
const std::string kNineteenLines =
    MindFile({"Привет!", "Здравствуй!", "Как дела? Что нового?", "Всё хорошо.", " (погода)",
              "Погода сегодня хорошая.", " {как}", "Не знаю как.", " <QUESTION>", "как",
              " <THOUGHT>", "Это забудется.", "", "Пока!", " <ESCAPE>", "Давай о другом.",
              " <INITIAL>", "Расскажи о себе.", "Кто ты?"});

TEST(MindReaderTest, WorkedExampleOfNineteenLines) {
  const MindLists mind = Loaded(kNineteenLines);
  EXPECT_EQ(mind.PhraseKeys(), (TextList{W("Привет!"), W("Как дела? Что нового?")}));
  EXPECT_EQ(mind.PhraseReplies(), (TextList{W("Здравствуй!"), W("Всё хорошо.")}));
  // Each entry shows a sentence's words, its pair position and its end mark; within one key the
  // expected order puts the later sentence ahead of the earlier one.
  EXPECT_EQ(test::EntryTexts(mind),
            (test::Texts{W("Привет 0!"), W("Что нового 1?"), W("Как дела 1?")}));
  EXPECT_EQ(mind.ParenKeys(), TextList{W("погода")});
  EXPECT_EQ(mind.ParenReplies(), TextList{W("Погода сегодня хорошая.")});
  EXPECT_EQ(mind.BraceKeys(), TextList{W("как")});
  EXPECT_EQ(mind.BraceReplies(), TextList{W("Не знаю как.")});
  EXPECT_EQ(mind.QuestionWords(), TextList{W("как")});
  EXPECT_EQ(mind.EscapePhrases(), TextList{W("Давай о другом.")});
  EXPECT_EQ(mind.InitialPhrases(), TextList{W("Расскажи о себе.")});
  // No line of the file fills these lists, so a parse that spilled into them would show here.
  for (const ListName empty : {ListName::kBarKeys, ListName::kBarReplies, ListName::kBracketKeys,
                               ListName::kBracketReplies, ListName::kIgnoredWords}) {
    EXPECT_TRUE(mind[empty].empty());
  }
}

TEST(MindReaderTest, TagLinesOnDiskAreExactBytes) {
  // The bytes are spelled out one by one, so the check does not depend only on what the MindFile
  // helper writes; reading them back must still yield the question word.
  const std::string bytes(
      "\x20\x3C\x51\x55\x45\x53\x54\x49\x4F\x4E\x3E\x0D\x0A\xEA\xE0\xEA\x0D\x0A");
  EXPECT_EQ(MindFile({" <QUESTION>", "как"}), bytes);
  EXPECT_EQ(Loaded(bytes).QuestionWords(), TextList{W("как")});
}

TEST(MindReaderTest, LineEndsDoNotChangeWhatIsRead) {
  // CRLF is the reference. Plain LF, a missing final line end and mixed ends must each give the
  // same lists.
  const std::string crlf = "k1.\r\nv1\r\n <ESCAPE>\r\ne\r\n";
  const auto expected = LoadedLists(Loaded(crlf));
  EXPECT_EQ(LoadedLists(Loaded("k1.\nv1\n <ESCAPE>\ne\n")), expected);
  EXPECT_EQ(LoadedLists(Loaded("k1.\r\nv1\r\n <ESCAPE>\r\ne")), expected);
  EXPECT_EQ(LoadedLists(Loaded("k1.\nv1\r\n <ESCAPE>\ne\r\n")), expected);
}

struct LineCase {
  const char* name;
  std::string content;
  TextList keys;
  TextList replies;
};

TEST(MindReaderTest, LinesAndRecordPairing) {
  // Rules the cases pin down: only a CR directly before LF is part of a line end; 0x1A ends the
  // whole content, even mid-line; a NUL ends a line's text; an empty key or value discards both
  // lines of that pair, and pairing goes on from the next line; a line left over at the end is
  // dropped; tags match only byte for byte; a value is never parsed as a tag or bracket.
  const LineCase cases[] = {
      {"empty file", "", {}, {}},
      {"one line", "k.\r\n", {}, {}},
      {"unpaired last line", "k.\r\nv\r\nlast", {"k."}, {"v"}},
      {"CR CR LF is a line of one CR", "\r\r\nv\r\n", {"\r"}, {"v"}},
      {"a lone CR is an ordinary byte", "a\rb\nv\n", {"a\rb"}, {"v"}},
      {"a final CR without LF stays", "k\nv\r", {"k"}, {"v\r"}},
      {"0x1A ends the content",
       "k\nv\n\x1a"
       "a\nb\n",
       {"k"},
       {"v"}},
      {"0x1A inside a line", "k\nv\x1a\na\nb\n", {"k"}, {"v"}},
      {"an empty key skips two lines", "\nk\nv\nw\n", {"v"}, {"w"}},
      {"an empty value skips two lines", "k\n\nv\nw\n", {"v"}, {"w"}},
      {"a line end at the start", "\r\nk\r\nv\r\nw\r\n", {"v"}, {"w"}},
      {"a NUL ends the line's text", std::string("k\0x\nv\0y\r\n", 9), {"k"}, {"v"}},
      {"a line of only a NUL is empty", std::string("\0\nv\nk\nw\n", 8), {"k"}, {"w"}},
      {"a thought uses two lines", " <THOUGHT>\nt\nk\nv\n", {"k"}, {"v"}},
      {"tags are exact: lower case", " <initial>\nv\n", {" <initial>"}, {"v"}},
      {"tags are exact: no space", "<INITIAL>\nv\n", {"<INITIAL>"}, {"v"}},
      {"tags are exact: trailing space", " <INITIAL> \nv\n", {" <INITIAL> "}, {"v"}},
      {"an opener without its closer", " (a\nv\n", {" (a"}, {"v"}},
      {"a closer then a space", " (a) \nv\n", {" (a) "}, {"v"}},
      {"no space before the opener", "(a)\nv\n", {"(a)"}, {"v"}},
      {"a value is stored as read", "k\n (a)\n", {"k"}, {" (a)"}},
  };
  for (const LineCase& c : cases) {
    // Only the phrase lists are compared, since every case is built to leave the other lists
    // empty.
    const MindLists mind = Loaded(c.content);
    EXPECT_EQ(mind.PhraseKeys(), c.keys) << c.name;
    EXPECT_EQ(mind.PhraseReplies(), c.replies) << c.name;
  }
}

struct BracketCase {
  const char* name;
  std::string key_line;
  ListName keys;
  std::string inner_key;
};

TEST(MindReaderTest, BracketedForms) {
  // A bracketed key line is a space, an opener and a closer, and the inner key is everything in
  // between. Closers and spaces inside are kept. A lone space and bar, with nothing after them,
  // still count as a bar key with empty text.
  const BracketCase cases[] = {
      {"paren", " (a b?)", ListName::kParenKeys, "a b?"},
      {"closers inside", " (a)b)", ListName::kParenKeys, "a)b"},
      {"inner spaces stay", W(" ( погода )"), ListName::kParenKeys, W(" погода ")},
      {"empty paren", " ()", ListName::kParenKeys, ""},
      {"bar", " |x|", ListName::kBarKeys, "x"},
      {"empty bar", " ||", ListName::kBarKeys, ""},
      {"two-byte bar", " |", ListName::kBarKeys, ""},
      {"brace", " {x.}", ListName::kBraceKeys, "x."},
      {"empty brace", " {}", ListName::kBraceKeys, ""},
      {"bracket", " [x]", ListName::kBracketKeys, "x"},
      {"empty bracket", " []", ListName::kBracketKeys, ""},
  };
  for (const BracketCase& c : cases) {
    // Each key line gets a reply line, so a misread key would land in PhraseKeys instead of its
    // own list.
    const MindLists mind = Loaded(c.key_line + "\r\nreply\r\n");
    EXPECT_EQ(mind[c.keys], TextList{c.inner_key}) << c.name;
    EXPECT_TRUE(mind.PhraseKeys().empty()) << c.name;
  }
  // Even an empty paren key keeps its reply, paired in ParenReplies.
  const MindLists paren = Loaded(" ()\nr\n");
  EXPECT_EQ(paren.ParenReplies(), TextList{"r"});
}

TEST(MindReaderTest, KeyWithoutTerminatorGetsNoIndexEntry) {
  // Lacking its closer, " (погода" is an ordinary phrase key. Neither key ends in a sentence
  // terminator, so neither gets an index entry.
  const MindLists mind = Loaded(MindFile({" (погода", "r", "Привет", "r"}));
  EXPECT_EQ(mind.PhraseKeys(), (TextList{W(" (погода"), W("Привет")}));
  EXPECT_TRUE(mind.SentenceIndex().empty());
}

TEST(MindReaderTest, PositionsCountFromTheFirstPairRead) {
  // "Привет. Как дела?" is pair 0 and gives both of its sentences position 0; "Ок." is pair 1.
  EXPECT_EQ(test::EntryTexts(Loaded(MindFile({"Привет. Как дела?", "x", "Ок.", "y"}))),
            (test::Texts{W("Как дела 0?"), W("Привет 0."), W("Ок 1.")}));
  // The three one-sentence pairs take positions 0 to 2, so the appended mind's pairs move up to 3
  // and 4.
  MindLists mind = Loaded("a.\nx\nb.\nx\nc.\nx\n");
  mind.Append(Loaded(MindFile({"Привет. Как дела?", "x", "Ок.", "y"})));
  EXPECT_EQ(test::EntryTexts(mind),
            (test::Texts{"a 0.", "b 1.", "c 2.", W("Как дела 3?"), W("Привет 3."), W("Ок 4.")}));
}

// Minds of some megabytes, so that a load in parts cuts them at many
// places, at key lines and value lines alike; the quirks bring lines with
// CR, NUL and empty texts, files without a last line end, and end marks.
TEST(MindReaderTest, ReadingInPartsReadsTheSame) {
  const test::MindShape shapes[] = {
      {60000, 60000, {10, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
      {60000, 60000, {10, 3, 3, 1, 1, 2, 2, 2, 2, 1, 1}, 20},
      {60000, 60000, {8, 3, 3, 2, 2, 2, 2, 2, 2, 3, 4}, 60},
  };
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    // The seed picks the shape as seed % 3, so each shape is used for two seeds.
    const std::string content = test::RandomMind(seed).MindFile(shapes[seed % std::size(shapes)]);
    // The one-thread read is the reference the part-wise reads must match.
    const std::vector<test::Texts> whole = LoadedLists(ReadMindContent(content, 1));
    // Two and seven threads cut the same bytes at different places.
    for (const std::size_t threads : {2, 7}) {
      EXPECT_TRUE(LoadedLists(ReadMindContent(content, threads)) == whole)
          << "seed " << seed << ", " << threads << " threads";
    }
  }
}

TEST(ReadMindFileTest, ReadsAFile) {
  TempDir dir;
  const std::string path = dir.Path("hello.mind");
  WriteBytes(path, "a.\r\nx\r\n <ESCAPE>\r\ne\r\n");
  StatusOr<MindLists> mind = ReadMindFile(path);
  ASSERT_TRUE(mind.ok()) << mind.status().message();
  EXPECT_EQ(LoadedLists(mind.value()), LoadedLists(Loaded("a.\r\nx\r\n <ESCAPE>\r\ne\r\n")));
}

// A file of some megabytes is read in parts on threads; a pipe, which has
// no size to cut into parts, is read whole. Every byte must come, once and
// in its place.
TEST(ReadMindFileTest, FilesAreReadInPartsAndPipesWhole) {
  TempDir dir;
  // Random bytes of every value, NUL, CR and LF included, so a lost, doubled or moved byte shows.
  // 9,000,001 divides evenly by neither 2 nor 3.
  std::string bytes(9'000'001, '\0');
  std::mt19937 random(3);
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string path = dir.Path("large.mind");
  WriteBytes(path, bytes);
  for (const std::size_t threads : {1, 2, 3}) {
    FileBytes read;
    ASSERT_TRUE(ReadFileContents(path, read, threads).ok()) << threads << " threads";
    EXPECT_TRUE(std::string_view(read.data(), read.size()) == bytes) << threads << " threads";
  }

  const std::string pipe = dir.Path("pipe.mind");
  // mkfifo creates a named pipe, which has no size to split into parts.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string piped = bytes.substr(0, 300'000);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer must run on its own
  // thread while ReadFileContents reads.
  std::thread writer([&] { WriteBytes(pipe, piped); });
  FileBytes read;
  const Status status = ReadFileContents(pipe, read, 3);
  // Joined only after the read returns, which happens once the writer has closed its end.
  writer.join();
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_TRUE(std::string_view(read.data(), read.size()) == piped);
}

TEST(ReadMindFileTest, FailuresSayWhyAndOfWhatKind) {
  TempDir dir;
  // A directory is an I/O error carrying EISDIR. A missing file and a missing parent directory are
  // both not-found errors carrying ENOENT.
  const struct {
    const char* name;
    std::string path;
    std::errc error;
    Status::Code code;
  } cases[] = {
      {"a missing file", dir.Path("missing.mind"), std::errc::no_such_file_or_directory,
       Status::Code::kNotFound},
      {"a directory", dir.Path(""), std::errc::is_a_directory, Status::Code::kIOError},
      {"a missing directory", dir.Path("missing/a.mind"), std::errc::no_such_file_or_directory,
       Status::Code::kNotFound},
  };
  for (const auto& c : cases) {
    const StatusOr<MindLists> mind = ReadMindFile(c.path);
    ASSERT_FALSE(mind.ok()) << c.name;
    EXPECT_EQ(mind.status().system_error(), c.error) << c.name;
    EXPECT_EQ(mind.status().code(), c.code) << c.name;
    // rfind from position 0 matches only at the start, so this asserts a message prefix that names
    // the path.
    EXPECT_EQ(mind.status().message().rfind("cannot open '" + c.path + "'", 0), 0u)
        << c.name << ": " << mind.status().message();
  }
}

}  // namespace
}  // namespace chatmind
