// Each option has a pass of its own over the whole vector, help first, then d, then l: help is removed
// before d and l look for values, and d takes its value before l is looked for. Every pass stops at "--".
#include "cli/options.h"

#include <optional>

#include "failure.h"
#include "paths/path_rules.h"

namespace cli {
namespace {

struct NamedOption {
  std::string_view name;
  std::string_view inlineValue;
};

// -name, --name, -n<value> or either form with =value; nothing for a plain element or a lone "-".
std::optional<NamedOption> namedOption(std::string_view element) {
  if (element.empty() || element.front() != '-') return std::nullopt;
  std::string_view rest = element.substr(1);
  const bool longForm = rest.size() >= 2 && rest.front() == '-';
  if (longForm) rest.remove_prefix(1);
  if (const std::size_t equals = rest.find('='); equals != std::string_view::npos) {
    return NamedOption{rest.substr(0, equals), rest.substr(equals + 1)};
  }
  if (longForm) return NamedOption{rest, {}};
  if (rest.empty()) return std::nullopt;
  // One dash and no "=": one letter, and the value written straight after it. A byte that begins a
  // multi-byte character matches no option name and is reported as unrecognized.
  return NamedOption{rest.substr(0, 1), rest.substr(1)};
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool names(std::string_view element, std::string_view option) {
  const std::optional<NamedOption> named = namedOption(element);
  return named && equalsIgnoringAsciiCase(named->name, option);
}

void takeSwitch(std::vector<std::string>& arguments, std::string_view option, bool& value) {
  for (std::size_t at = 1; at < arguments.size() && arguments[at] != "--"; ++at) {
    if (names(arguments[at], option)) {
      arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(at));
      value = true;
      return;
    }
  }
}

// Every occurrence is consumed; the last one wins. A value missing from the element itself is the next
// element, whatever it holds.
void takeText(std::vector<std::string>& arguments, std::string_view option, std::string& value) {
  for (std::size_t at = 1; at < arguments.size() && arguments[at] != "--";) {
    if (!names(arguments[at], option)) {
      ++at;
      continue;
    }
    const std::string written = arguments[at];
    std::string taken(namedOption(written)->inlineValue);
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(at));
    if (taken.empty()) {
      if (at == arguments.size()) throw sqlxref::UsageError("Missing value for argument " + written + ".");
      taken = arguments[at];
      arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(at));
    }
    value = std::move(taken);
  }
}

void rejectLeftovers(const std::vector<std::string>& arguments) {
  for (std::size_t at = 1; at < arguments.size(); ++at) {
    const std::string& element = arguments[at];
    if (element.empty() || element.front() != '-') continue;
    if (element == "--") return;
    throw sqlxref::UsageError("Unrecognized option " + element);
  }
}

}  // namespace

Options parseOptions(std::vector<std::string>& arguments) {
  if (arguments.empty()) throw sqlxref::UsageError("Invalid arguments string passed: program name missing");
  Options options;
  options.programName = arguments.front();
  takeSwitch(arguments, "help", options.help);
  takeText(arguments, "d", options.rootDirectory);
  takeText(arguments, "l", options.listName);
  rejectLeftovers(arguments);
  return options;
}

std::vector<std::string> usageText(std::string_view programName) {
  return {
      paths::baseName(programName) + " usage options:",
      "    --help         shows this usage.",
      "    --d=rootdir    start to work in rootdir. Default is '.'.",
      "    --l=filelist   name of listing file. Default is 'filelist.txt'.",
  };
}

}  // namespace cli
