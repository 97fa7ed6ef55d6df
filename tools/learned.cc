#include "learned.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string_view>

#include "chatmind/mind.hpp"
#include "journal_copy.h"
#include "utc_time.h"

namespace chatmind::tool {
namespace {

constexpr const char* kHeader = "id\tstate\ttime\tconversation\tkey\treply\n";

// A column's text: a tab or a carriage return inside it is shown as a
// space, so that every line keeps its columns. No text holds a line feed.
std::string Column(const Codec& codec, std::string_view text) {
  std::string shown = codec.ToUser(text);
  std::replace_if(
      shown.begin(), shown.end(), [](char c) { return c == '\t' || c == '\r'; }, ' ');
  return shown;
}

std::string TimeColumn(const TaughtPair& pair) {
  return pair.time.time_since_epoch().count() > 0 ? Rfc3339(pair.time) : "unknown";
}

void PrintPair(const TaughtPair& pair, const Codec& codec) {
  std::cout << pair.id << '\t'
            << (pair.state == TaughtPair::State::kPending ? "pending" : "learned") << '\t'
            << TimeColumn(pair) << '\t'
            << (pair.conversation.empty() ? "-" : Column(codec, pair.conversation)) << '\t'
            << Column(codec, pair.key) << '\t' << Column(codec, pair.reply) << '\n';
}

}  // namespace

int RunLearned(const std::string& path, std::uint64_t after, std::size_t limit, Encoding encoding) {
  // The listing is the mind's own (Mind::ListTaught) rather than the
  // journal's records read here: only the mind knows which approved pairs
  // its file held already, and so were not learned, and which learned
  // pairs were forgotten since. It reads a copy of the journal, so that
  // it lists what a running server was taught as well.
  Mind mind;
  if (const Status opened = OpenOverJournalCopy(mind, path); !opened) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
      std::cerr << "chatmind: " << path << ": no such file\n";
    } else {
      std::cerr << "chatmind: " << opened.message() << "\n";
    }
    return 2;
  }
  const TaughtPage page =
      mind.ListTaught(after, limit == 0 ? std::numeric_limits<std::size_t>::max() : limit);
  const Codec codec(encoding);
  std::cout << kHeader;
  for (const TaughtPair& pair : page.pairs) PrintPair(pair, codec);
  std::cout << std::flush;
  if (page.pairs.empty()) {
    std::cerr << "chatmind: " << path << ": "
              << (after == 0 ? "nothing learned since the last save, and nothing held for review"
                             : "nothing taught after " + std::to_string(after))
              << "\n";
  } else if (page.more) {
    std::cerr << "chatmind: more follow: chatmind learned --mind " << path << " --after "
              << page.pairs.back().id << " --limit " << limit << " lists them\n";
  }
  return 0;
}

}  // namespace chatmind::tool
