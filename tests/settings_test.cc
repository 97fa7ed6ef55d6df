/*
 * Checks how a library's path becomes its settings file name and how one key is read from that
 * file. The name keeps only the last path part, splitting at a backslash, slash or drive colon,
 * drops the last extension and adds .INI. ReadSetting falls back to its default when the file,
 * section or key is missing.
 */
#include "legacy/settings.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace chatmind {
namespace {

using test::TempDir;
using test::WriteBytes;

TEST(SettingsFileNameTest, Table) {
  const struct {
    const char* library;
    const char* settings;
  } cases[] = {
      {"Bot.dll", "Bot.INI"},
      {"my.bot.dll", "my.bot.INI"},
      {"C:\\Program Files\\Bot.dll", "Bot.INI"},
      {"C:Bot.dll", "Bot.INI"},
      {"/usr/lib/libchatmind.so", "libchatmind.INI"},
      {"./libchatmind.so", "libchatmind.INI"},
      {"chatmind", "chatmind.INI"},
      {"/opt/my.dir/chatmind", "chatmind.INI"},
      {"", ".INI"},
  };
  // Only the last dot counts, and a dot in a directory name, as in my.dir, does not count.
  for (const auto& c : cases) EXPECT_EQ(SettingsFileName(c.library), c.settings) << c.library;
}

TEST(ReadSettingTest, ValuesDefaultsAndLimits) {
  TempDir dir;
  const std::string path = dir.Path("chatmind.INI");
  EXPECT_EQ(ReadSetting(path, "Search", "NotClear", "default"), "default") << "no file";

  WriteBytes(path, "[Search]\r\nNotClear=Again.\r\n");
  EXPECT_EQ(ReadSetting(path, "Search", "NotClear", "default"), "Again.");
  EXPECT_EQ(ReadSetting(path, "Search", "Other", "default"), "default");

  WriteBytes(path, "[Search]\nNotClear=" + std::string(5000, 'x') + "\n");
  // The value is cut to 4095 bytes, and a NUL byte ends it early.
  EXPECT_EQ(ReadSetting(path, "Search", "NotClear", "d"), std::string(4095, 'x'));

  WriteBytes(path, std::string("[Search]\nNotClear=ab\0cd\n", 23));
  EXPECT_EQ(ReadSetting(path, "Search", "NotClear", "d"), "ab");

  // A directory opens as no settings file, so the default comes back.
  EXPECT_EQ(ReadSetting(dir.Path(""), "Search", "NotClear", "d"), "d") << "a directory";
}

}  // namespace
}  // namespace chatmind
