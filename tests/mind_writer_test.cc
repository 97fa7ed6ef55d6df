/*
 * Tests how a mind is saved: the reorder applied to every list before writing, the exact lines and
 * bytes WriteSavedMind produces, and what SaveAndUnload does to the file and to the knowledge on
 * success and on failure. Saved, Tagged and FilesIn build inputs and inspect results, and the
 * SaveAndUnloadTest fixture gives each test a temporary directory plus a shortcut that saves a
 * list set. The reorder checks also compare the position mapping pair SavedOrderTarget and
 * SavedOrderSource, and several tests check that index entries move with their pairs through
 * saves, failed saves and reloads.
 */
#include "format/mind_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "format/mind_reader.h"
#include "mind/knowledge.h"
#include "mind/knowledge_file.h"
#include "support/test_support.h"
#include "text/index_entry.h"

namespace chatmind {
namespace {

using test::MindFile;
using test::ReadBytes;
using test::StringSink;
using test::TempDir;
using test::W;
using test::WriteBytes;

// The write's result is only an expectation, so a failed write still returns whatever bytes
// reached the sink.
std::string Saved(const MindLists& lists, std::span<const PhrasePair> extra = {}) {
  StringSink sink;
  EXPECT_TRUE(WriteSavedMind(lists, extra, sink));
  return sink.bytes();
}

// A mind file of one list: `elements` after a tag.
MindLists Tagged(std::initializer_list<std::string_view> elements) {
  MindLists lists;
  // Escape phrases are written as a tag line followed by the element, so each element yields two
  // lines, as MindFile({" <ESCAPE>", "e"}) shows further down.
  lists[ListName::kEscapePhrases] = elements;
  return lists;
}

std::size_t FilesIn(const TempDir& dir) {
  std::size_t count = 0;
  // Path("") names the directory itself; every entry is counted, so a leftover temporary file
  // raises the total.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) {
    ++count;
  }
  return count;
}

TEST(ReorderForSaveTest, Table) {
  const struct {
    TextList source;
    TextList target;
  } cases[] = {
      {{}, {}},
      {{"A"}, {"A"}},
      {{"A", "B"}, {"B", "A"}},
      {{"A", "B", "C"}, {"B", "C", "A"}},
      {{"A", "B", "C", "D"}, {"D", "B", "C", "A"}},
      {{"A", "B", "C", "D", "E"}, {"D", "B", "E", "C", "A"}},
  };
  for (const auto& c : cases) {
    // Each case is tried on each file-backed list alone, so every one of them must follow the same
    // reorder.
    for (std::size_t l = 0; l < kFileBackedLists; ++l) {
      MindLists lists;
      lists[static_cast<ListName>(l)] = c.source;
      ReorderForSave(lists);
      EXPECT_EQ(lists[static_cast<ListName>(l)], c.target);
    }
    for (std::size_t i = 0; i < c.source.size(); ++i) {
      // Mapping a position to its saved place and back must return it, for every position of every
      // size in the table.
      EXPECT_EQ(SavedOrderSource(SavedOrderTarget(i, c.source.size()), c.source.size()), i);
    }
  }
}

// Each save reorders again, so three elements rotate: A B C, then B C A, then C A B.
TEST(ReorderForSaveTest, CyclesThroughOrders) {
  MindLists lists;
  lists[ListName::kInitialPhrases] = {"A", "B", "C"};
  ReorderForSave(lists);
  EXPECT_EQ(lists.InitialPhrases(), (TextList{"B", "C", "A"}));
  ReorderForSave(lists);
  EXPECT_EQ(lists.InitialPhrases(), (TextList{"C", "A", "B"}));
}

TEST(ReorderForSaveTest, IndexEntriesFollowTheirPairs) {
  MindLists lists = ReadMindContent("a. b.\nx\nc 1.\ny\nd!\nz\ne?\nw\n");
  ReorderForSave(lists);
  // The four pairs move as in the table's four-element case (A B C D to D B C A), so "e?" comes
  // first.
  ASSERT_EQ(lists.PhraseKeys(), (TextList{"e?", "c 1.", "d!", "a. b."}));
  // The two sentences of "a. b." both carry position 3, the pair's new place, and "e?" carries 0.
  EXPECT_EQ(test::EntryTexts(lists), (test::Texts{"b 3.", "a 3.", "c 1 1.", "d 2!", "e 0?"}));
}

// Sections come out as phrase pairs, paren, bar, brace and bracket rules, then question, ignored,
// escape and initial lists; each list is reordered first, so the two pairs and the two question
// words come out swapped, and each question word gets its own tag line.
TEST(WriteSavedMindTest, SectionOrderAndTagPerElement) {
  MindLists lists;
  lists[ListName::kPhraseKeys] = {"c", "b"};
  lists[ListName::kPhraseReplies] = {"3", "2"};
  lists[ListName::kBracketKeys] = {""};
  lists[ListName::kBracketReplies] = {"k"};
  lists[ListName::kBarKeys] = {""};
  lists[ListName::kBarReplies] = {"j"};
  lists[ListName::kBraceKeys] = {""};
  lists[ListName::kBraceReplies] = {"i"};
  lists[ListName::kParenKeys] = {""};
  lists[ListName::kParenReplies] = {"h"};
  lists[ListName::kInitialPhrases] = {"g"};
  lists[ListName::kEscapePhrases] = {"f"};
  lists[ListName::kIgnoredWords] = {"e"};
  lists[ListName::kQuestionWords] = {W("как"), W("что")};
  EXPECT_EQ(Saved(lists), MindFile({"b",           "2",   "c",           "3",   " ()",        "h",
                                    " ||",         "j",   " {}",         "i",   " []",        "k",
                                    " <QUESTION>", "что", " <QUESTION>", "как", " <IGNORED>", "e",
                                    " <ESCAPE>",   "f",   " <INITIAL>",  "g"}));
}

// Pins the whole output byte for byte, so any change to text encoding, tag spelling or line ends
// shows here.
TEST(WriteSavedMindTest, ExactBytes) {
  MindLists lists;
  lists[ListName::kPhraseKeys] = {W("Привет!")};
  lists[ListName::kPhraseReplies] = {W("Здравствуй!")};
  lists[ListName::kQuestionWords] = {W("как")};
  EXPECT_EQ(Saved(lists),
            "\xCF\xF0\xE8\xE2\xE5\xF2\x21\x0D\x0A\xC7\xE4\xF0\xE0\xE2\xF1\xF2\xE2\xF3\xE9\x21\x0D"
            "\x0A\x20\x3C\x51\x55\x45\x53\x54\x49\x4F\x4E\x3E\x0D\x0A\xEA\xE0\xEA\x0D\x0A");
}

// A newline and the byte 0x1a inside a key each become a space, while a lone CR inside a reply is
// written unchanged.
TEST(WriteSavedMindTest, BytesTheFormatCannotCarryBecomeSpaces) {
  MindLists lists;
  lists[ListName::kPhraseKeys] = {
      "a\nb\x1a"
      "c."};
  lists[ListName::kPhraseReplies] = {"lone\rCR"};
  EXPECT_EQ(Saved(lists), "a b c.\r\nlone\rCR\r\n");
}

TEST(WriteSavedMindTest, ExtraPairsAreOrderedAsIfAppended) {
  MindLists lists;
  lists[ListName::kPhraseKeys] = {"a", "b"};
  lists[ListName::kPhraseReplies] = {"1", "2"};
  const std::vector<PhrasePair> extra = {{"c", "3"}};
  // The extra pair is placed as if appended after a and b before the reorder: three pairs rotate A
  // B C to B C A, giving b, c, a.
  EXPECT_EQ(Saved(lists, extra), MindFile({"b", "2", "c", "3", "a", "1"}));
}

class SaveAndUnloadTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.Path("out.mind"); }
  // Saves a knowledge of `lists`; true when the file was written.
  static bool Save(MindLists lists, const std::string& path) {
    Knowledge knowledge;
    knowledge.Append(std::move(lists));
    // Keeps only whether the status is ok; tests that need the error code call SaveAndUnload
    // directly.
    return SaveAndUnload(knowledge, path).ok();
  }
  TempDir dir_;
};

TEST_F(SaveAndUnloadTest, WorkedExampleWritesFourteenLinesAndUnloads) {
  Knowledge knowledge;
  knowledge.Append(ReadMindContent(
      MindFile({"Привет!", "Здравствуй!", "Как дела? Что нового?", "Всё хорошо.", " (погода)",
                "Погода сегодня хорошая.", " {как}", "Не знаю как.", " <QUESTION>", "как",
                " <THOUGHT>", "Это забудется.", "", "Пока!", " <ESCAPE>", "Давай о другом.",
                " <INITIAL>", "Расскажи о себе.", "Кто ты?"})));
  ASSERT_TRUE(SaveAndUnload(knowledge, Path()).ok());
  // The <THOUGHT> section, the empty line with the line after it, and the last line are not
  // written back; the two phrase pairs swap.
  EXPECT_EQ(ReadBytes(Path()),
            MindFile({"Как дела? Что нового?", "Всё хорошо.", "Привет!", "Здравствуй!", " (погода)",
                      "Погода сегодня хорошая.", " {как}", "Не знаю как.", " <QUESTION>", "как",
                      " <ESCAPE>", "Давай о другом.", " <INITIAL>", "Расскажи о себе."}));
  // Unloading leaves the knowledge equal to a default MindLists.
  EXPECT_EQ(knowledge.lists(), MindLists());
}

TEST_F(SaveAndUnloadTest, PairsAreWrittenInSavedOrderLearnedOnesAmongThem) {
  Knowledge knowledge;
  knowledge.Append(
      ReadMindContent(MindFile({"a", "1", "b", "2", " <QUESTION>", "как", " <QUESTION>", "что"})));
  // A learned pair joins the reorder like loaded ones: a, b, c become b, c, a.
  ASSERT_TRUE(knowledge.Learn("c", "3"));
  ASSERT_TRUE(SaveAndUnload(knowledge, Path()).ok());
  EXPECT_EQ(ReadBytes(Path()),
            MindFile({"b", "2", "c", "3", "a", "1", " <QUESTION>", "что", " <QUESTION>", "как"}));
}

TEST_F(SaveAndUnloadTest, EmptyMindEmptiesTheFile) {
  WriteBytes(Path(), "old\r\ncontent\r\n");
  Knowledge knowledge;
  // An empty knowledge truncates the old file to zero bytes rather than leaving it.
  ASSERT_TRUE(SaveAndUnload(knowledge, Path()).ok());
  EXPECT_EQ(ReadBytes(Path()), "");
  ASSERT_TRUE(SaveAndUnload(knowledge, Path()).ok()) << "a second save right after the first";
  EXPECT_EQ(ReadBytes(Path()), "");
}

TEST_F(SaveAndUnloadTest, SaveThenLoadGivesBackTheWrittenOrder) {
  MindLists lists = ReadMindContent("k1.\nv1\nk2.\nv2\n ()\np\n ||\nb\n {}\nc\n []\nd\n");
  // This pair's key has the shape of a rule line; the reorder (k1, k2, learned to k2, learned, k1)
  // writes it between the two plain pairs.
  lists.AppendPhrasePair(" (learned)", "lone\rCR");
  ASSERT_TRUE(Save(std::move(lists), Path()));
  StatusOr<MindLists> read = ReadMindFile(Path());
  ASSERT_TRUE(read.ok()) << read.status().message();
  const MindLists& loaded = read.value();
  EXPECT_EQ(loaded.PhraseKeys(), (TextList{"k2.", "k1."}));
  EXPECT_EQ(loaded.ParenKeys(), (TextList{"learned", ""}))
      << "a bracket-shaped key reads back as a rule";
  EXPECT_EQ(loaded.ParenReplies(), (TextList{"lone\rCR", "p"}));
  EXPECT_EQ(loaded[ListName::kBarKeys], TextList{""});
  EXPECT_EQ(loaded.BraceKeys(), TextList{""});
  EXPECT_EQ(loaded[ListName::kBracketKeys], TextList{""});
}

TEST_F(SaveAndUnloadTest, MissingDirectoryKeepsReorderedLists) {
  Knowledge knowledge;
  knowledge.Append(ReadMindContent("a.\n1\nb.\n2\nc.\n3\n"));
  ASSERT_TRUE(knowledge.Learn("d.", "4"));
  const std::string path = dir_.Path("missing/out.mind");
  // The reorder happens before the write fails, and the knowledge keeps it.
  EXPECT_EQ(SaveAndUnload(knowledge, path).system_error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(knowledge.lists().PhraseKeys(), (TextList{"d.", "b.", "c.", "a."}));
  EXPECT_EQ(knowledge.lists().PhraseReplies(), (TextList{"4", "2", "3", "1"}));
  // Only the three loaded pairs have entries, each on its pair's new position: a. moved from 0 to
  // 3.
  EXPECT_EQ(test::EntryTexts(knowledge.lists()), (test::Texts{"a 3.", "b 1.", "c 2."}));
  ASSERT_FALSE(SaveAndUnload(knowledge, path).ok());
  // A second failed save reorders again: applying D B C A to d, b, c, a gives a, b, c, d back.
  EXPECT_EQ(knowledge.lists().PhraseKeys(), (TextList{"a.", "b.", "c.", "d."}));
  EXPECT_EQ(FilesIn(dir_), 0u);
}

TEST_F(SaveAndUnloadTest, FullDeviceFailsAndStaysADevice) {
  Knowledge knowledge;
  knowledge.Append(Tagged({"e"}));
  // /dev/full reports no space on every write; the save must not replace the device with a regular
  // file, which the S_ISCHR check below confirms.
  EXPECT_EQ(SaveAndUnload(knowledge, "/dev/full").system_error(), std::errc::no_space_on_device);
  EXPECT_EQ(knowledge.lists().EscapePhrases(), TextList{"e"});
  struct stat status;
  ASSERT_EQ(stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// A file size limit makes writes past it fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit is lowered, and the destructor restores both the limit and the signal
    // handler.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit previous_;
  sighandler_t previous_handler_;
};

TEST_F(SaveAndUnloadTest, FullDiskKeepsOldFileAndKnowledge) {
  const std::string old_content = MindFile({"old.", "file"});
  WriteBytes(Path(), old_content);
  MindLists lists;
  // Each pair is at least 15 bytes on disk (key with CRLF, then "reply" with CRLF), so 20000 pairs
  // pass the 100000-byte limit set below.
  for (int i = 0; i < 20000; ++i) lists.AppendPhrasePair("key " + std::to_string(i) + ".", "reply");
  Knowledge knowledge;
  knowledge.Append(std::move(lists));
  {
    FileSizeLimit limit(100000);
    EXPECT_EQ(SaveAndUnload(knowledge, Path()).system_error(), std::errc::file_too_large);
  }
  // The old file is intact, so the failed write went elsewhere, and the directory count below
  // shows that nothing of it is left.
  EXPECT_EQ(ReadBytes(Path()), old_content);
  EXPECT_EQ(knowledge.lists().PhraseKeys().size(), 20000u);
  EXPECT_EQ(FilesIn(dir_), 1u) << "no temporary file is left";
  EXPECT_TRUE(SaveAndUnload(knowledge, Path()).ok())
      << "the knowledge can be saved once there is room";
}

// Runs `save` in a child process that may not create files in `dir` (root
// may create files anywhere, so a root child becomes nobody) and returns
// what it returned.
bool SaveWithoutDirectoryWrite(const TempDir& dir, const std::function<bool()>& save) {
  // Read and execute only: the child can open existing files but not create new ones.
  EXPECT_EQ(chmod(dir.Path("").c_str(), 0555), 0);
  const pid_t child = fork();
  if (child == 0) {
    const uid_t nobody = 65534;
    // Exit code 2 is kept for a failed privilege drop so it is not taken as a failed save.
    if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(2);
    _exit(save() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Restored before the checks so that later steps can write into the directory again.
  EXPECT_EQ(chmod(dir.Path("").c_str(), 0755), 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "child could not drop privileges";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SaveAndUnloadTest, WritableFileInReadOnlyDirectoryIsWrittenInPlace) {
  WriteBytes(Path(), "old content that is longer than the new one\r\n");
  // World-writable so that a child running as nobody can still open it for writing.
  ASSERT_EQ(chmod(Path().c_str(), 0666), 0);
  struct stat before;
  ASSERT_EQ(stat(Path().c_str(), &before), 0);
  const bool saved =
      SaveWithoutDirectoryWrite(dir_, [this] { return Save(Tagged({"e"}), Path()); });
  EXPECT_TRUE(saved);
  EXPECT_EQ(ReadBytes(Path()), MindFile({" <ESCAPE>", "e"}));
  struct stat after;
  ASSERT_EQ(stat(Path().c_str(), &after), 0);
  // Old content longer than the new shows that the in-place write truncates; the same inode shows
  // no replacement file was renamed over it.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
  EXPECT_EQ(FilesIn(dir_), 1u);
}

TEST_F(SaveAndUnloadTest, NewFileInReadOnlyDirectoryFails) {
  EXPECT_FALSE(SaveWithoutDirectoryWrite(dir_, [this] { return Save({}, Path()); }));
  EXPECT_EQ(FilesIn(dir_), 0u);
}

// The existing file's permission bits, 0640 here, must survive the save.
TEST_F(SaveAndUnloadTest, KeepsPermissionBits) {
  WriteBytes(Path(), "old");
  ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
  ASSERT_TRUE(Save({}, Path()));
  struct stat status;
  ASSERT_EQ(stat(Path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(SaveAndUnloadTest, ReplacesTheFileALinkPointsTo) {
  const std::string target = dir_.Path("real.mind");
  WriteBytes(target, "old");
  std::filesystem::create_symlink("real.mind", Path());
  ASSERT_TRUE(Save(Tagged({"e"}), Path()));
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  // The save writes the file the link names and leaves the link itself in place.
  EXPECT_EQ(ReadBytes(target), MindFile({" <ESCAPE>", "e"}));
}

// A save that was killed leaves its temporary file behind; the next save of
// the same target removes it, unless a save still running holds it (as the
// lock taken here shows), and leaves every other file alone.
TEST_F(SaveAndUnloadTest, RemovesOnlyTheTargetsTemporariesThatNobodyHolds) {
  const struct {
    const char* name;
    bool held;
    bool removed;
  } files[] = {
      {".out.mind.tmp-1", false, true},
      {".out.mind.tmp-4294967295", false, true},
      {".out.mind.tmp-77", true, false},
      {".other.mind.tmp-1", false, false},
      {".out.mind.tmp-", false, false},
      {".out.mind.tmp-12a", false, false},
      {".out.mind.tmp-1.bak", false, false},
      {"out.mind.tmp-1", false, false},
      {".out.mind.tmp-1x.mind.tmp-1", false, false},
  };
  std::vector<int> holders;
  for (const auto& file : files) {
    WriteBytes(dir_.Path(file.name), "partial");
    if (!file.held) continue;
    holders.push_back(open(dir_.Path(file.name).c_str(), O_RDONLY | O_CLOEXEC));
    // An exclusive flock stands for a save still running; the file must stay.
    ASSERT_EQ(flock(holders.back(), LOCK_EX), 0);
  }
  ASSERT_TRUE(Save(Tagged({"e"}), Path()));
  EXPECT_EQ(ReadBytes(Path()), MindFile({" <ESCAPE>", "e"}));
  for (const auto& file : files) {
    EXPECT_EQ(std::filesystem::exists(dir_.Path(file.name)), !file.removed) << file.name;
  }
  for (int fd : holders) close(fd);
}

// Former bugs: a save used to leave index entries on the positions their
// pairs had before the reorder, so that after a reload of the same file old
// entries answered with the replies of unrelated pairs.

TEST_F(SaveAndUnloadTest, AfterSaveAndReloadEveryEntryPointsAtItsOwnPair) {
  Knowledge knowledge;
  knowledge.Append(
      ReadMindContent(MindFile({"Привет! Как дела?", "1", "Кто ты?", "2", "Ок.", "3"})));
  ASSERT_TRUE(SaveAndUnload(knowledge, Path()).ok());
  // After the save the knowledge is unloaded, so the index is empty before the reload.
  EXPECT_TRUE(knowledge.lists().SentenceIndex().empty());
  StatusOr<MindLists> read = ReadMindFile(Path());
  ASSERT_TRUE(read.ok()) << read.status().message();
  // Three pairs rotate on save, so the reloaded keys sit at 0, 1, 2 as "Кто ты?", "Ок.", "Привет!
  // Как дела?", and both sentences of the last one name position 2.
  knowledge.Append(std::move(read).value());
  EXPECT_EQ(knowledge.lists().PhraseKeys(),
            (TextList{W("Кто ты?"), W("Ок."), W("Привет! Как дела?")}));
  EXPECT_EQ(test::EntryTexts(knowledge.lists()),
            (test::Texts{W("Кто ты 0?"), W("Ок 1."), W("Как дела 2?"), W("Привет 2!")}));
}

TEST_F(SaveAndUnloadTest, FailedSaveKeepsEveryEntryOnItsOwnPair) {
  Knowledge knowledge;
  knowledge.Append(
      ReadMindContent(MindFile({"Раз. Два.", "1", "Три!", "2", "Четыре?", "3", "Пять.", "4"})));
  // Each entry's sentence and its pair's key and reply, in a fixed order.
  const auto entries = [&knowledge] {
    const MindLists& lists = knowledge.lists();
    std::vector<std::tuple<std::string, std::string, std::string>> held;
    for (const IndexEntry& entry : lists.SentenceIndex()) {
      // An out-of-range position would read past the end of PhraseKeys, so it is reported and
      // skipped.
      if (entry.position() >= lists.PhraseKeys().size()) {
        ADD_FAILURE() << "an entry lies beyond the pairs: " << entry.position();
        continue;
      }
      held.emplace_back(entry.sentence(lists.PhraseKeys()), lists.PhraseKeys()[entry.position()],
                        lists.PhraseReplies()[entry.position()]);
    }
    // Sorting drops where each pair sits, so only the link from sentence to its own key and reply
    // is compared.
    std::sort(held.begin(), held.end());
    return held;
  };
  const auto loaded = entries();
  // Four pairs give five entries, since "Раз. Два." has two sentences.
  ASSERT_EQ(loaded.size(), 5u);
  for (int save = 0; save < 3; ++save) {
    // Each failed save reorders the lists again, so three saves move pairs through several orders
    // while each entry must stay on its pair.
    ASSERT_FALSE(SaveAndUnload(knowledge, dir_.Path("missing/out.mind")).ok());
    EXPECT_EQ(entries(), loaded) << "save " << save;
  }
}

}  // namespace
}  // namespace chatmind
