#ifndef CHATMIND_TOOLS_SERVE_SERVER_H_
#define CHATMIND_TOOLS_SERVE_SERVER_H_

#include <span>

namespace chatmind::serve {

// chatmind serve: the command line after "serve" in, the exit status out.
int RunServe(std::span<const char* const> arguments);

}  // namespace chatmind::serve

#endif  // CHATMIND_TOOLS_SERVE_SERVER_H_
