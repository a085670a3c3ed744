/*
 * Tables of paths with their expected results hold the lexical path rules in place, with no file
 * system behind them. Each test runs its table through one function, or through the root
 * predicates together, and names the failing path, so one bad row does not hide the rest. The
 * tests share no state and may run in any order.
 */
#include "paths/path_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace paths {
namespace {

// Views rather than C strings, so that a path may hold a NUL byte; such a row gives its length,
// since a bare literal would end at the NUL.
struct PathCase {
  std::string_view path;
  std::string_view expected;
};

TEST(NormalizePath, CanonicalForms) {
  // A .. cancels only a real segment before it: in a\..\..\b the first removes a, the second finds
  // nothing and stays, giving ..\b. Behind a root it is dropped instead, so c:\a\..\..\b gives
  // c:\b. C:a has no root and counts as one ordinary segment, which is why C:a\..\b gives b.
  const PathCase cases[] = {
      {"", ""},
      {".", ""},
      {"./", ""},
      {"a/..", ""},
      {"./a", "a"},
      {"a//b/", "a\\b"},
      {"a/b/../c", "a\\c"},
      {"..", ".."},
      {"../a", "..\\a"},
      {"a\\..\\..\\b", "..\\b"},
      {"../a/../..", "..\\.."},
      {"a/.../b", "a\\...\\b"},
      {".a\\a.", ".a\\a."},
      {"C:", "C:"},
      {"C:a\\..\\b", "b"},
      {"C:/a/b", "C:\\a\\b"},
      {"c:\\a\\..\\..\\b", "c:\\b"},
      {"C:\\..", "C:\\"},
      {"C:\\\\\\", "C:\\"},
      {"1:\\x", "1:\\x"},
      {"/", "\\"},
      {"\\\\", "\\"},
      {"///a", "\\a"},
      {"\\a\\..\\..\\b", "\\b"},
      {"\\\\server", "\\\\server"},
      {"\\\\server\\", "\\\\server"},
      {"\\\\server\\share\\", "\\\\server\\share"},
      {"//server/share/x/../y", "\\\\server\\share\\y"},
      {"\\\\server\\\\share", "\\\\server\\\\share"},
      {".\\db\\Tables\\dbo.T.Table.sql", "db\\Tables\\dbo.T.Table.sql"},
      {std::string_view("a\0b/./c", 7), std::string_view("a\0b\\c", 5)},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(normalizePath(c.path), c.expected) << "path: " << c.path;
  }
}

TEST(NormalizePath, IsIdempotentAndNeverLonger) {
  const std::string_view paths[] = {"a/b/../c", "\\\\srv\\sh\\..\\x", "C:\\..\\..", "../../a/./b//", "///",
                                    "\\\\server\\", "x/y/z/../../.."};
  for (std::string_view path : paths) {
    const std::string once = normalizePath(path);
    // longFormPath relies on this bound: it returns early when the joined path is short, without
    // normalizing it.
    EXPECT_LE(once.size(), path.size()) << path;
    EXPECT_EQ(normalizePath(once), once) << path;
  }
}

TEST(JoinPath, JoinsOrReplaces) {
  struct JoinCase {
    std::string_view first;
    std::string_view second;
    std::string_view expected;
  };
  // Joining does not normalize, so . and .. survive. C:x is not rooted and is appended like any
  // name.
  const JoinCase cases[] = {
      {".", "filelist.txt", ".\\filelist.txt"},
      {"", "filelist.txt", "filelist.txt"},
      {"root", "", "root"},
      {"root", "\\x", "\\x"},
      {"root", "/x", "/x"},
      {"root", "C:\\x", "C:\\x"},
      {"root", "C:x", "root\\C:x"},
      {"root\\", "x", "root\\x"},
      {"root/", "x", "root/x"},
      {"C:", "x", "C:\\x"},
      {"root", "\\\\srv\\sh\\x", "\\\\srv\\sh\\x"},
      {"a\\.", "..\\b", "a\\.\\..\\b"},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(joinPath(c.first, c.second), c.expected) << c.first << " + " << c.second;
  }
}

TEST(BaseName, LastComponent) {
  // The drive or UNC root is cut off first: a:b:c leaves b:c, then the last colon separates c. A
  // bare share leaves nothing and gives a backslash, a bare drive an empty name.
  const PathCase cases[] = {
      {"C:\\Tools\\tool.exe", "tool.exe"},
      {"tool.exe", "tool.exe"},
      {"C:tool.exe", "tool.exe"},
      {"dir/sub/", "sub"},
      {"a:b:c", "c"},
      {"C:", ""},
      {"C:\\", "\\"},
      {"C:/", "/"},
      {"/", "/"},
      {"\\\\", "\\"},
      {"\\\\server\\share", "\\"},
      {"\\\\server\\share\\x.exe", "x.exe"},
      {"", ""},
      {"..", ".."},
      {"/usr/local/bin/sqlxref", "sqlxref"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(baseName(c.path), c.expected) << "path: " << c.path;
  }
}

TEST(RootElement, RootForms) {
  struct RootCase {
    std::string_view path;
    std::string_view root;
    bool unc;
    bool drive;
  };
  // In //server/x the x is the share, so the whole path is root; a third separator, as in ///x,
  // rules out UNC and leaves a root of one byte.
  const RootCase cases[] = {
      {"\\\\server\\share\\x", "\\\\server\\share", true, false},
      {"//server/x", "//server/x", true, false},
      {"\\\\server\\", "\\\\server", true, false},
      {"\\\\", "\\", false, false},
      {"///x", "/", false, false},
      {"\\dir", "\\", false, false},
      {"C:\\x", "C:\\", false, true},
      {"1:/x", "1:/", false, true},
      {"C:", "", false, false},
      {"C:dir", "", false, false},
      {"dir\\x", "", false, false},
  };
  for (const RootCase& c : cases) {
    EXPECT_EQ(rootElement(c.path), c.root) << c.path;
    EXPECT_EQ(isUncPath(c.path), c.unc) << c.path;
    EXPECT_EQ(hasDriveRoot(c.path), c.drive) << c.path;
    // A path is rooted exactly when its root is not empty, so the table needs no column for it.
    EXPECT_EQ(isRootedPath(c.path), !c.root.empty()) << c.path;
  }
}

}  // namespace
}  // namespace paths
