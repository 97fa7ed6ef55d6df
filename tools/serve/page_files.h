#ifndef CHATMIND_TOOLS_SERVE_PAGE_FILES_H_
#define CHATMIND_TOOLS_SERVE_PAGE_FILES_H_

#include <span>
#include <string_view>

namespace chatmind::serve {

// One file of the server's pages (the chat page and the admin page), built
// into the program so that the pages need nothing from the disk or the
// network.
struct PageFile {
  std::string_view path;  // the URL path it is served at
  std::string_view content_type;
  std::string_view body;
};

// Every file of the pages; generated from tools/serve/page at build time.
std::span<const PageFile> PageFiles();

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_PAGE_FILES_H_
