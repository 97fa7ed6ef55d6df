/*
 * Recognizes options written as --name or --name=VALUE. Each value is taken either from after the
 * '=' or from the next argument.
 */
#include "command_line.h"

namespace chatmind::tool {

bool NamesOption(std::string_view argument, std::string_view name) {
  return argument == name || (argument.starts_with(name) && argument.size() > name.size() &&
                              argument[name.size()] == '=');
}

std::optional<std::string_view> OptionValue(std::span<const char* const> arguments,
                                            std::size_t& next, std::string_view argument,
                                            std::string_view name) {
  std::string_view value;
  if (argument.size() > name.size()) {
    // The + 1 skips the '=', which NamesOption has already checked; "--limit=5" with name
    // "--limit" yields "5".
    value = argument.substr(name.size() + 1);
  } else if (next < arguments.size()) {
    value = arguments[next++];
  }
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace chatmind::tool
