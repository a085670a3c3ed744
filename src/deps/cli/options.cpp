/*
 * Turns an argument vector into the Options of one command, or into help or version text to show.
 * One table of commands drives everything: the CLI11 subcommands, the format choices and their
 * defaults, and the lists of names in messages. parseCommandLine binds a separate Options to each
 * subcommand, checks the first word itself, lets CLI11 fill in the values, and returns the Options
 * of the subcommand that was parsed. CLI11's parse errors leave as UsageError.
 */
#include "deps/cli/options.h"

#include <CLI/CLI.hpp>

#include <array>
#include <utility>

#include "failure.h"

namespace deps {
namespace {

// One row of the command table. The views point at string literals, so they stay valid for the
// whole run. formats must not be empty, since its first element is read without a check.
struct CommandInfo {
  Command command;
  std::string_view name;
  std::string_view summary;
  std::vector<std::string_view> formats;  // the first is the default
};

// Built on the first call and shared from then on. A Command without a row here would get no
// subcommand, and commandName would return an empty view for it. The order of the rows is also the
// order of the names in messages.
const std::vector<CommandInfo>& commands() {
  static const std::vector<CommandInfo> table = {
      {Command::objects,
       "objects",
       "every catalogued object with its references out and in",
       {"text", "jsonl", "json", "csv"}},
      {Command::refs,
       "refs",
       "every reference with its place, context and target",
       {"text", "jsonl", "json", "csv"}},
      {Command::edges,
       "edges",
       "one record per pair of objects that refer to each other",
       {"text", "jsonl", "json", "csv", "dot", "mermaid"}},
      {Command::impact,
       "impact",
       "everything that depends on the named objects, transitively",
       {"text", "jsonl", "json", "csv"}},
      {Command::needs,
       "needs",
       "everything the named objects use, transitively",
       {"text", "jsonl", "json", "csv"}},
      {Command::order,
       "order",
       "every script once, in an order that deploys",
       {"text", "jsonl", "json", "csv", "sarif"}},
      {Command::cycles,
       "cycles",
       "every group of objects that refer to each other in a circle",
       {"text", "jsonl", "json", "csv", "sarif"}},
      {Command::checkOrder,
       "check-order",
       "references to scripts that the lists name later",
       {"text", "jsonl", "json", "csv", "sarif"}},
      {Command::unused,
       "unused",
       "objects that no other script refers to",
       {"text", "jsonl", "json", "csv", "sarif"}},
      {Command::html, "html", "the dependency graph as one self-contained page to open and click", {"html"}},
      {Command::diff,
       "diff",
       "what a change does to the graph: objects, edges, impact, dangling references, new cycles",
       {"text", "markdown", "jsonl", "json", "sarif"}},
  };
  return table;
}

// A count of 1 or more, with a message a user can read.
const CLI::Validator& wholeNumberFromOne() {
  static const CLI::Validator validator(
      [](std::string& value) -> std::string {
        // Tests the text before CLI11 converts it: digits alone, at least one of them not 0, and
        // at most nine. So 0, 000, -1 and 1000000000 are refused, while 999999999 passes and still
        // fits a 32-bit integer.
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
            value.find_first_not_of('0') == std::string::npos || value.size() > 9)
          return "'" + value + "' is not a whole number from 1 to 999999999";
        // To CLI11 an empty result means the value is accepted; other text becomes the error
        // message.
        return {};
      },
      "N");
  return validator;
}

std::string commandList() {
  std::string names;
  for (const CommandInfo& info : commands()) {
    if (!names.empty()) names += ", ";
    names += info.name;
  }
  return names;
}

// The command comes first (sqlxdeps COMMAND [OPTIONS]). CLI11 would call a misspelt one an extra
// argument and ask for a "subcommand"; say it plainly.
void checkCommandGiven(const std::vector<std::string>& arguments) {
  // Also guards the read of arguments[1] below: a vector holding just the program name has size 1.
  if (arguments.size() < 2) throw sqlxref::UsageError("a command is required: " + commandList());
  const std::string& first = arguments[1];
  // These may stand without a command and are left for CLI11 to answer. The comparison is with the
  // whole argument.
  if (first == "--help" || first == "-h" || first == "--version") return;
  for (const CommandInfo& info : commands()) {
    if (first == info.name) return;
  }
  // An option in first place, as in sqlxdeps -d tree impact, gets a message about the order
  // instead of being called an unknown command.
  if (first.starts_with('-'))
    throw sqlxref::UsageError("the command comes first (sqlxdeps COMMAND [OPTIONS]): " + commandList());
  throw sqlxref::UsageError("unknown command '" + first + "'; the commands are " + commandList());
}

// CLI11 heads a command's usage with the command's name alone.
std::string commandHelp(const CLI::App& command) {
  std::string help = command.help();
  const std::string plain = "Usage: " + command.get_name() + " ";
  // For impact, "Usage: impact " becomes "Usage: sqlxdeps impact ". If CLI11 words the heading
  // differently, the text is returned unchanged.
  if (const std::size_t at = help.find(plain); at != std::string::npos)
    help.replace(at, plain.size(), "Usage: sqlxdeps " + command.get_name() + " ");
  return help;
}

std::string joined(const std::vector<std::string_view>& words) {
  std::string text;
  for (std::string_view word : words) {
    if (!text.empty()) text += ", ";
    text += word;
  }
  return text;
}

// Each command accepts the common options, given before or after its name.
void addCommonOptions(CLI::App& app, Options& options, const CommandInfo& info) {
  // CLI11 keeps a reference to each bound field and writes to it during parsing, so options must
  // stay at the same address until parse has returned.
  app.add_option("-d,--root", options.root, "the root directory, whose list file starts the run (default .)");
  app.add_option(
      "-l,--list", options.list,
      "the name of the list file in the root and in every listed directory (default filelist.txt)");
  std::vector<std::string> formats(info.formats.begin(), info.formats.end());
  app.add_option("--format", options.format,
                 "the output format: " + joined(info.formats) + " (default " +
                     std::string(info.formats.front()) + ")")
      ->check(CLI::IsMember(formats));
  app.add_option("-o,--output", options.output, "write the data to this file instead of standard output");
  app.add_option("-j,--jobs", options.jobs, "threads to use (default: every core)")
      ->check(wholeNumberFromOne());
  // The delimiter splits code,dynamic into two values, and the membership check applies to each
  // one separately.
  app.add_option("--context", options.contexts,
                 "the contexts of references taken: code, dynamic, string, comment or all")
      ->delimiter(',')
      ->check(CLI::IsMember({"code", "dynamic", "string", "comment", "all"}));
  // diff compares two trees and so has findings of its own: removed is valid for diff alone, and
  // order for the other commands alone. The same list feeds both the help text and the check,
  // which keeps them in step.
  const std::vector<std::string> findings =
      info.command == Command::diff
          ? std::vector<std::string>{"dangling", "cycles", "removed", "impact", "warnings"}
          : std::vector<std::string>{"cycles", "order", "ambiguous", "external", "unused", "warnings"};
  std::vector<std::string_view> findingNames(findings.begin(), findings.end());
  app.add_option("--fail-on", options.failOn,
                 "exit with status 1 when any of these is found: " + joined(findingNames))
      ->delimiter(',')
      ->check(CLI::IsMember(findings));
}

// Adds what belongs to particular commands. Because the options are registered on those
// subcommands alone, --depth after objects is an unexpected argument to CLI11 and ends as a
// UsageError.
void addCommandOptions(CLI::App& app, Options& options, Command command) {
  if (command == Command::impact || command == Command::needs) {
    app.add_option("names", options.names,
                   "keys (Sales~Table~Orders), names (Orders, Sales.Orders) or database.name")
        ->required();
    app.add_option("--depth", options.depth, "stop at this distance")->check(wholeNumberFromOne());
  }
  if (command == Command::diff) {
    app.add_option("BASE_ROOT", options.baseRoot, "the tree before the change")->required();
    // Left without a value when omitted; the fallback to --root is not applied during parsing.
    app.add_option("HEAD_ROOT", options.headRoot, "the tree after the change (default: --root)");
  }
  if (command == Command::unused) {
    app.add_option("--roots", options.rootsFile,
                   "a file naming entry points to leave out, one name or key a line");
  }
}

}  // namespace

std::string_view commandName(Command command) {
  for (const CommandInfo& info : commands()) {
    if (info.command == command) return info.name;
  }
  return {};
}

// Registers every command, then parses once. The result holds either options or shownText: help
// and version requests come out of CLI11 as exceptions and are turned into text here.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments, std::string_view version) {
  CLI::App app("Dependencies between the objects of a SQL Server source tree, from the scripts' text.",
               "sqlxdeps");
  app.set_version_flag("--version", "sqlxdeps " + std::string(version));
  app.require_subcommand(1);
  // Paths such as /tmp/tree are values, not options, on every platform.
  app.allow_windows_style_options(false);
  app.footer("Run 'sqlxdeps COMMAND --help' for the options of a command.");
  // One Options per command, so that each command's defaults stand until its own line sets them.
  std::vector<std::pair<CLI::App*, Options>> parsed(commands().size());
  // A subcommand copies settings such as the Windows-style switch from its parent when it is
  // added, so those must be set before this loop.
  for (std::size_t i = 0; i < commands().size(); ++i) {
    const CommandInfo& info = commands()[i];
    CLI::App* sub = app.add_subcommand(std::string(info.name), std::string(info.summary));
    // Clears the footer inherited from the app, whose hint about COMMAND --help would be pointless
    // in a command's own help.
    sub->footer("");
    parsed[i].first = sub;
    parsed[i].second.command = info.command;
    // Replaces the preset "text", which is not a format of every command: html offers just "html".
    parsed[i].second.format = std::string(info.formats.front());
    addCommonOptions(*sub, parsed[i].second, info);
    addCommandOptions(*sub, parsed[i].second, info.command);
  }

  // Runs before CLI11 sees the arguments, so that its own wording for a missing or misspelt
  // command is not what the user gets.
  checkCommandGiven(arguments);
  std::vector<const char*> argv;
  // The pointers lead into the strings of arguments, which must stay unchanged until parse
  // returns.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    for (const auto& [sub, options] : parsed) {
      // For sqlxdeps impact --help the impact subcommand counts as parsed and its help is shown;
      // for sqlxdeps --help none does, and the app's own help follows below.
      if (sub->parsed()) return {std::nullopt, commandHelp(*sub)};
    }
    return {std::nullopt, app.help()};
  } catch (const CLI::CallForAllHelp&) {
    return {std::nullopt, app.help("", CLI::AppFormatMode::All)};
  } catch (const CLI::CallForVersion& shown) {
    return {std::nullopt, std::string(shown.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    // The help and version exceptions derive from ParseError too, so this handler has to come
    // after theirs, or a request for help would be reported as a usage error.
    throw sqlxref::UsageError(error.what());
  }
  for (auto& [sub, options] : parsed) {
    // At most one subcommand can be parsed, as require_subcommand(1) demands exactly one, so the
    // first match is the answer.
    if (sub->parsed()) return {std::move(options), {}};
  }
  throw sqlxref::UsageError("a command is required: " + commandList());
}

}  // namespace deps
