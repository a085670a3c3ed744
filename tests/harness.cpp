/*
 * Builds throwaway file trees and runs the real executable on them in a forked child. Each run
 * goes through runChild, which sets up the pipes, forks, connects the child's streams, changes
 * directory and executes the tool, while the parent drains the pipes and only then waits for the
 * status. The environment is read afresh at each call, so a test can switch tools between runs by
 * changing the variable. Setup errors in the parent throw; those in the child can only show as
 * exit statuses 124 to 127.
 */
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace e2e {
namespace {

// Unset and empty count as the same, so callers need only test for empty.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Passed to alarm() just before the exec; a pending alarm survives execvp, so the limit holds for
// the tool itself.
constexpr unsigned kRunTimeLimitSeconds = 300;

bool windowsLineEnds() {
  return environment("SQLXREF_LINE_END") == "crlf";
}

std::string executable() {
  std::string exe = environment(E2E_TOOL_VARIABLE);
  if (exe.empty()) throw std::runtime_error(E2E_TOOL_VARIABLE " is not set");
  return exe;
}

// Reads both pipes to their end without letting either fill up; a descriptor of -1 is no pipe.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  // Counts the pipes still to reach their end; with neither stream captured it is 0 and the loop
  // is skipped.
  int open = (outFd >= 0) + (errFd >= 0);
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a writer that closes without writing may raise
      // POLLHUP alone, and the read that returns 0 is what ends that pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

FixtureTree::FixtureTree(Storage storage) {
  std::error_code ignored;
  // The error_code overload makes a system without /dev/shm fall back to the temporary directory
  // instead of throwing.
  const bool inMemory = storage == Storage::memory && std::filesystem::is_directory("/dev/shm", ignored);
  const std::filesystem::path parent = inMemory ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (parent / "sqlxref-e2e-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place and makes the directory with mode 0700,
  // so a test that uses runToolUnprivileged must first open the root to others.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

FixtureTree::~FixtureTree() {
  std::error_code ignored;
  // Tests may take permissions away; give them back so that the tree can go.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Must come before the increment, which is what descends into a directory: one without read or
    // search permission could not be entered.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(root_, ignored);
}

std::string FixtureTree::path(std::string_view relativePath) const {
  return root_ + "/" + std::string(relativePath);
}

void FixtureTree::write(std::string_view relativePath, std::string_view bytes) const {
  const std::filesystem::path file = path(relativePath);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!stream) throw std::runtime_error("cannot write " + file.string());
}

void FixtureTree::makeDirectory(std::string_view relativePath) const {
  std::filesystem::create_directories(path(relativePath));
}

void FixtureTree::remove(std::string_view relativePath) const {
  std::filesystem::remove_all(path(relativePath));
}

RunResult runTool(const std::vector<std::string>& arguments, const std::string& directory) {
  return runToolWith(arguments, directory, Stream::captured, Stream::captured);
}

namespace {

enum class Privileges { asIs, dropped };

// Root reads every file whatever its permissions; nobody does not.
void dropPrivileges() {
  if (::geteuid() != 0) return;
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
  const gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;
  // The groups go first, while the process is still root; after setuid it may no longer change
  // them.
  if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) ::_exit(124);
}

RunResult runChild(const std::vector<std::string>& arguments, const std::string& directory, Stream out,
                   Stream err, Privileges privileges) {
  std::vector<std::string> command;
  if (const std::string runner = environment("SQLXREF_RUNNER"); !runner.empty()) command.push_back(runner);
  command.push_back(executable());
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into command's strings, so command must not change from here to the exec.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The value -1 marks a stream that is not captured: there is nothing to close for it, and drain
  // passes over it.
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if ((out == Stream::captured && ::pipe(outPipe) != 0) ||
      (err == Stream::captured && ::pipe(errPipe) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const auto connect = [](Stream stream, int pipeEnds[2], int target) {
      if (stream == Stream::captured) {
        ::dup2(pipeEnds[1], target);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
      } else if (stream == Stream::readerGone) {
        // With the read end closed, the target is a pipe nobody reads.
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(125);
        ::close(ends[0]);
        ::dup2(ends[1], target);
        ::close(ends[1]);
      } else if (stream == Stream::full) {
        const int full = ::open("/dev/full", O_WRONLY);
        if (full < 0) ::_exit(125);
        ::dup2(full, target);
        ::close(full);
      } else {
        ::close(target);
      }
    };
    connect(out, outPipe, STDOUT_FILENO);
    connect(err, errPipe, STDERR_FILENO);
    if (privileges == Privileges::dropped) dropPrivileges();
    // This happens before the exec, so a relative path to the executable would be looked up from
    // the run's directory. After dropped privileges it also needs search permission for nobody.
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    // A run that hangs ends by SIGALRM (status 142) instead of holding up the whole suite.
    ::alarm(kRunTimeLimitSeconds);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  // While the parent holds a write end, its pipe never reports its end and drain would wait
  // forever.
  if (outPipe[1] >= 0) ::close(outPipe[1]);
  if (errPipe[1] >= 0) ::close(errPipe[1]);
  RunResult result;
  // Draining comes before waitpid because a child blocked on a full pipe would never exit.
  drain(outPipe[0], errPipe[0], result.out, result.err);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Follows the shell's convention: exit status 2 stays 2, and death by SIGPIPE (13) gives 141.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

RunResult runToolWith(const std::vector<std::string>& arguments, const std::string& directory, Stream out,
                      Stream err) {
  return runChild(arguments, directory, out, err, Privileges::asIs);
}

RunResult runToolUnprivileged(const std::vector<std::string>& arguments, const std::string& directory) {
  return runChild(arguments, directory, Stream::captured, Stream::captured, Privileges::dropped);
}

std::string streamLines(const std::vector<std::string>& lines) {
  const char* end = windowsLineEnds() ? "\r\n" : "\n";
  std::string joined;
  // The last line gets its end too, so a single empty string yields one bare line end and an empty
  // list yields nothing.
  for (const std::string& line : lines) joined += line + end;
  return joined;
}

std::string streamLines(std::initializer_list<std::string_view> lines) {
  return streamLines(std::vector<std::string>(lines.begin(), lines.end()));
}

bool windowsTool() {
  // Any launcher counts as Windows here, whatever SQLXREF_LINE_END says.
  return !environment("SQLXREF_RUNNER").empty();
}

std::string programBaseName() {
  const std::string exe = executable();
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
  // name.
  return exe.substr(exe.find_last_of("/\\") + 1);
}

std::string toolPath(std::string_view hostPath) {
  if (!windowsTool()) return std::string(hostPath);
  // Expects an absolute path: /tmp/a becomes Z:\tmp\a.
  std::string windows = "Z:" + std::string(hostPath);
  for (char& byte : windows) {
    if (byte == '/') byte = '\\';
  }
  return windows;
}

}  // namespace e2e
