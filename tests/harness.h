// End-to-end harness: fixture trees in a temporary directory and runs of the real executable.
//
// The executable comes from the environment variable E2E_TOOL_VARIABLE names (SQLXREF_EXE, or SQLXDEPS_EXE
// for sqlxdeps' suite); SQLXREF_RUNNER, when set, is a launcher put before it (such as
// wine for the Windows build), and SQLXREF_LINE_END=crlf says that the streams end lines with CR LF.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#ifndef E2E_TOOL_VARIABLE
#define E2E_TOOL_VARIABLE "SQLXREF_EXE"
#endif

namespace e2e {

// A directory of files made by a test and removed with it.
class FixtureTree {
 public:
  // Where the tree lies: the temporary directory, or memory (/dev/shm where the system has it), for
  // trees of so many files that a disk would take most of the test's time making and removing them.
  enum class Storage { temporaryDirectory, memory };
  explicit FixtureTree(Storage storage = Storage::temporaryDirectory);
  ~FixtureTree();
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  // The tree's absolute path, with slashes.
  const std::string& root() const { return root_; }
  // Writes bytes to a file below the root, making its directories; relativePath uses slashes.
  void write(std::string_view relativePath, std::string_view bytes) const;
  void makeDirectory(std::string_view relativePath) const;
  void remove(std::string_view relativePath) const;
  std::string path(std::string_view relativePath) const;

 private:
  std::string root_;
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs the executable with the arguments (the program's name is added in front) in directory.
RunResult runTool(const std::vector<std::string>& arguments, const std::string& directory = ".");

// Where a run's standard output or standard error goes: captured into the RunResult, a descriptor
// closed before the program starts (>&-), /dev/full, on which every write fails (ENOSPC), or a pipe
// whose reader has gone (| head that has ended): writes raise SIGPIPE, or fail with EPIPE.
enum class Stream { captured, closed, full, readerGone };

// As runTool, with each stream connected as given; a stream not captured leaves its RunResult text empty.
RunResult runToolWith(const std::vector<std::string>& arguments, const std::string& directory, Stream out,
                      Stream err);

// As runTool, with the tool run by an unprivileged user (nobody) when the tests run as root, so that
// permissions taken away from files hold for it. The tree must be open to others (readable, searchable).
RunResult runToolUnprivileged(const std::vector<std::string>& arguments, const std::string& directory);

// Lines as the tool's streams write them: each followed by LF, or by CR LF on Windows.
std::string streamLines(std::initializer_list<std::string_view> lines);
std::string streamLines(const std::vector<std::string>& lines);

// Whether the tool under test is the Windows build (run under a launcher such as Wine), for the cases
// where Windows itself decides differently: letter case of names, trailing blanks and dots of a name.
bool windowsTool();

// The base name the tool sees for itself.
std::string programBaseName();

// A path as the tool on this platform is to be given it (Windows builds get Z:\... under Wine).
std::string toolPath(std::string_view hostPath);

}  // namespace e2e
