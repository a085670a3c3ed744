// Runs under limits on threads and memory: the report is the one of a run without them, and the run ends
// with status 0, however few of the tool's threads could start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "harness.h"

namespace {

std::string sourceTree() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().string();
}

// Sets an environment variable for the runs of its lifetime (the tool inherits it).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs the tool through a shell that first runs `prefix` (a ulimit, or a launcher), and then the runner
// the suite was given, if any.
e2e::RunResult runLimited(const e2e::FixtureTree& scratch, const std::string& prefix,
                          const std::vector<std::string>& arguments, const std::string& directory) {
  const char* runner = std::getenv("SQLXREF_RUNNER");
  const std::string script = scratch.path("limited.sh");
  std::string text = "#!/bin/sh\n";
  text.append(prefix).append(" ").append(runner != nullptr ? runner : "").append(" \"$@\"\n");
  scratch.write("limited.sh", text);
  ::chmod(script.c_str(), 0755);
  const ScopedVariable launcher("SQLXREF_RUNNER", script);
  return e2e::runTool(arguments, directory);
}

// Enough scripts to keep every worker busy, and one long enough to be scanned in parts.
void writeBusyTree(const e2e::FixtureTree& tree) {
  std::string list;
  for (int i = 0; i < 300; ++i) {
    const std::string name = std::string("T").append(std::to_string(i));
    list += "Tables\\dbo." + name + ".Table.sql\r\n";
    std::string text =
        "CREATE TABLE dbo." + name + " (Id int REFERENCES dbo.T" + std::to_string((i * 7) % 300) + ")";
    if (i == 150) {
      const std::string line = "SELECT x FROM dbo.Nothing WHERE y = 1 -- filler line\r\n";
      for (std::size_t size = 0; size < (std::size_t{3} << 20); size += line.size()) text += line;
      text += "EXEC dbo.T299\r\n";
    }
    tree.write("Db/Tables/dbo." + name + ".Table.sql", text);
  }
  tree.write("filelist.txt", "Db\r\n");
  tree.write("Db/filelist.txt", list);
}

TEST(ResourceLimits, ThreadsThatCannotStartLeaveTheReportAsItIs) {
  const e2e::FixtureTree tree;
  writeBusyTree(tree);
  const e2e::RunResult normal = e2e::runTool({"-d", e2e::toolPath(tree.root())});
  ASSERT_EQ(normal.status, 0) << normal.out;
  ASSERT_NE(normal.err.find("\t\tDb~Table~T299"), std::string::npos);
  for (const char* limit : {"0", "1", "3"}) {
    const ScopedVariable threads("SQLXREF_THREAD_LIMIT", limit);
    for (const std::string& root : {e2e::toolPath(tree.root()), std::string("examples")}) {
      const std::string directory = root == "examples" ? sourceTree() : ".";
      const e2e::RunResult expected = root == "examples" ? e2e::runTool({"-d", root}, directory) : normal;
      const e2e::RunResult limited = e2e::runTool({"-d", root}, directory);
      EXPECT_EQ(limited.status, 0) << limit << " threads: " << limited.out;
      EXPECT_EQ(limited.out, expected.out) << limit << " threads";
      EXPECT_EQ(limited.err, expected.err) << limit << " threads";
    }
  }
}

// A chain of lists, each naming the next one's directory first and then its own script many times over,
// so that every list of the chain is open at once with its entries examined ahead. Once a few threads of
// each level stayed alive until the chain unwound, and thread starts failed a few thousand levels down
// (or, under a bound on address space, a few dozen), ending the run in std::terminate. Returns the report
// on standard error: the deepest list's script is the first under the one key, and the only one.
std::string writeChainOfLongLists(const e2e::FixtureTree& tree) {
  // Under Wine every file operation costs many times more: a tenth of the chain.
  const int kLevels = e2e::windowsTool() ? 230 : 2300;
  constexpr int kScriptLines = 960;
  const auto level = [](int number) { return "levels/" + std::to_string(number); };
  std::string scriptLines;
  for (int line = 0; line < kScriptLines; ++line) scriptLines += "Db\\T\\dbo.A.Table.sql\n";
  tree.write("filelist.txt", level(1) + "\n");
  for (int number = 1; number <= kLevels; ++number) {
    const std::string next = number < kLevels ? e2e::toolPath(tree.path(level(number + 1))) + "\n" : "";
    tree.write(level(number) + "/filelist.txt", next + scriptLines);
    tree.write(level(number) + "/Db/T/dbo.A.Table.sql", "");
  }
  std::string deepest = e2e::toolPath(tree.path(level(kLevels))) + "\\Db\\T\\dbo.A.Table.sql";
  for (char& byte : deepest) {
    if (byte == '/') byte = '\\';
  }
  return e2e::streamLines({"1 of 1: " + deepest});
}

TEST(ResourceLimits, AChainOfLongListsEndsWithTheReportWhateverThreadsStart) {
  const e2e::FixtureTree tree(e2e::FixtureTree::Storage::memory);
  const std::string report = writeChainOfLongLists(tree);
  const e2e::RunResult normal = e2e::runTool({}, tree.root());
  ASSERT_EQ(normal.status, 0) << normal.out;
  EXPECT_EQ(normal.out, "");
  EXPECT_EQ(normal.err, report);
  for (const char* limit : {"0", "1", "5"}) {
    const ScopedVariable threads("SQLXREF_THREAD_LIMIT", limit);
    const e2e::RunResult limited = e2e::runTool({}, tree.root());
    EXPECT_EQ(limited.status, 0) << limit << " threads: " << limited.out;
    EXPECT_EQ(limited.out, normal.out) << limit << " threads";
    EXPECT_EQ(limited.err, normal.err) << limit << " threads";
  }
}

TEST(ResourceLimits, AChainOfLongListsUnderABoundOnAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no run starts under ulimit -v";
#endif
  if (e2e::windowsTool()) GTEST_SKIP() << "Wine itself does not start under ulimit -v";
  const e2e::FixtureTree tree(e2e::FixtureTree::Storage::memory);
  const std::string report = writeChainOfLongLists(tree);
  const e2e::FixtureTree scratch;
  // Four processors, so that the bound holds the pool's stacks and allocation arenas on any machine;
  // threads that stayed alive per level ran out of it a few dozen levels down.
  const e2e::RunResult limited =
      runLimited(scratch, "ulimit -v 2000000 && exec taskset -c 0-3", {}, tree.root());
  EXPECT_EQ(limited.status, 0) << limited.out;
  EXPECT_EQ(limited.out, "");
  EXPECT_EQ(limited.err, report);
}

TEST(ResourceLimits, OneProcessorGivesTheSameReport) {
  const e2e::FixtureTree tree;
  writeBusyTree(tree);
  const e2e::RunResult normal = e2e::runTool({"-d", e2e::toolPath(tree.root())});
  const e2e::FixtureTree scratch;
  const e2e::RunResult one =
      runLimited(scratch, "exec taskset -c 0", {"-d", e2e::toolPath(tree.root())}, ".");
  EXPECT_EQ(one.status, 0) << one.out;
  EXPECT_EQ(one.out, normal.out);
  EXPECT_EQ(one.err, normal.err);
}

TEST(ResourceLimits, TheExampleTreeUnderLittleAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no run starts under ulimit -v";
#endif
  if (e2e::windowsTool()) GTEST_SKIP() << "Wine itself does not start under ulimit -v 300000";
  const e2e::RunResult normal = e2e::runTool({"-d", "examples"}, sourceTree());
  ASSERT_EQ(normal.status, 0);
  const e2e::FixtureTree scratch;
  for (int run = 0; run < 5; ++run) {
    const e2e::RunResult limited =
        runLimited(scratch, "ulimit -v 300000 && exec", {"-d", "examples"}, sourceTree());
    EXPECT_EQ(limited.status, 0) << limited.out;
    EXPECT_EQ(limited.out, normal.out);
    EXPECT_EQ(limited.err, normal.err);
  }
}

}  // namespace
