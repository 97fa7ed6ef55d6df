#ifndef CHATMIND_TOOLS_COMMAND_LINE_H_
#define CHATMIND_TOOLS_COMMAND_LINE_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace chatmind::tool {

// Whether `argument` names the option `name`, as `--name` or `--name=VALUE`.
bool NamesOption(std::string_view argument, std::string_view name);

// The value of the option `name` that `argument` names: after its '=', or
// else `arguments[next]`, which `next` then passes. Nothing when there is no
// value or it is empty.
std::optional<std::string_view> OptionValue(std::span<const char* const> arguments,
                                            std::size_t& next, std::string_view argument,
                                            std::string_view name);

}  // namespace chatmind::tool

#endif  // CHATMIND_TOOLS_COMMAND_LINE_H_
