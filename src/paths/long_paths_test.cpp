#include "paths/long_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace paths {
namespace {

// Two segments of this make any path long.
const std::string L(130, 'x');
const std::string kLongTail = L + "\\" + L;

// The process's directory, and D:'s for drive-relative paths; any other drive stands at its root.
CurrentDirectory directories(std::string process) {
  return [process](std::string_view drive) {
    if (drive.empty() || (process.size() >= 2 && drive == process.substr(0, 2))) return process;
    if (drive == "D:" || drive == "d:") return std::string("D:\\work");
    return std::string(drive) + "\\";
  };
}

struct LongCase {
  std::string directory;  // the process's current directory
  std::string path;
  std::string expected;
};

TEST(LongFormPath, OnlyLongPathsTakeTheLongFormOfTheirSystemFullPath) {
  const std::string cwd = "C:\\src";
  const LongCase cases[] = {
      // Short paths reach the system as they are, unresolved.
      {cwd, "a\\b.sql", "a\\b.sql"},
      {cwd, "C:/x/../y.sql .", "C:/x/../y.sql ."},
      {cwd, "\\\\server\\share\\a.sql", "\\\\server\\share\\a.sql"},
      {cwd, "D:a.sql", "D:a.sql"},
      // Relative, made absolute on the current directory.
      {cwd, "db/" + L + "/" + L + "/t.sql", "\\\\?\\C:\\src\\db\\" + kLongTail + "\\t.sql"},
      {cwd, ".\\db\\.\\x\\..\\" + kLongTail, "\\\\?\\C:\\src\\db\\" + kLongTail},
      {cwd, "..\\..\\" + kLongTail, "\\\\?\\C:\\" + kLongTail},
      // Absolute on a drive: separators as \, runs collapsed, a trailing separator kept.
      {cwd, "C:\\" + kLongTail + "\\t.sql", "\\\\?\\C:\\" + kLongTail + "\\t.sql"},
      {cwd, "c:/a/../" + L + "//" + L + "/", "\\\\?\\c:\\" + kLongTail + "\\"},
      // UNC, its root collapsed.
      {cwd, "\\\\server\\share\\" + kLongTail, "\\\\?\\UNC\\server\\share\\" + kLongTail},
      {cwd, "//server//share/" + L + "/../" + L + "/" + L, "\\\\?\\UNC\\server\\share\\" + kLongTail},
      // Drive-relative, on that drive's current directory; rooted on the current drive.
      {cwd, "D:" + kLongTail, "\\\\?\\D:\\work\\" + kLongTail},
      {cwd, "C:..\\" + kLongTail, "\\\\?\\C:\\" + kLongTail},
      {cwd, "E:" + kLongTail, "\\\\?\\E:\\" + kLongTail},
      {cwd, "\\" + kLongTail, "\\\\?\\C:\\" + kLongTail},
      // Already long, or a device path: the system takes them as they are.
      {cwd, "\\\\?\\C:\\" + L + "\\..\\" + L, "\\\\?\\C:\\" + L + "\\..\\" + L},
      {cwd, "\\\\.\\C:\\" + kLongTail, "\\\\.\\C:\\" + kLongTail},
      // Trailing dots and blanks: every one at the end of the last segment, one dot of an inner one,
      // nothing of a segment of dots only, and nothing before a trailing separator but that dot.
      {cwd, "C:\\" + L + ".\\" + L + "\\t.sql . .", "\\\\?\\C:\\" + kLongTail + "\\t.sql"},
      {cwd, "C:\\" + kLongTail + "\\ . ", "\\\\?\\C:\\" + kLongTail + "\\"},
      {cwd, "C:\\" + L + "\\...\\" + L, "\\\\?\\C:\\" + L + "\\...\\" + L},
      {cwd, "C:\\" + kLongTail + "\\dir. \\", "\\\\?\\C:\\" + kLongTail + "\\dir. \\"},
      {cwd, "C:\\" + kLongTail + "\\dir.\\", "\\\\?\\C:\\" + kLongTail + "\\dir\\"},
      // A short relative path whose absolute form is long.
      {"C:\\" + kLongTail, "a\\..\\b.sql", "\\\\?\\C:\\" + kLongTail + "\\b.sql"},
      // A current directory in the long form, and one on a share.
      {"\\\\?\\C:\\" + kLongTail, "b.sql", "\\\\?\\C:\\" + kLongTail + "\\b.sql"},
      {"\\\\?\\UNC\\srv\\sh\\" + kLongTail, "b.sql", "\\\\?\\UNC\\srv\\sh\\" + kLongTail + "\\b.sql"},
      {"\\\\srv\\sh\\repo", "\\" + kLongTail, "\\\\?\\UNC\\srv\\sh\\" + kLongTail},
      {"\\\\srv\\sh\\repo", "\\a.sql", "\\a.sql"},
      // Too long even for the long form: the system refuses it as it stands.
      {cwd, "C:\\" + std::string(32760, 'x'), "C:\\" + std::string(32760, 'x')},
      {cwd, "C:\\" + std::string(32759, 'x'), "\\\\?\\C:\\" + std::string(32759, 'x')},
      // Empty stays empty.
      {cwd, "", ""},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE("in " + c.directory + ": " + c.path.substr(0, 300));
    EXPECT_EQ(longFormPath(c.path, directories(c.directory)), c.expected);
  }
}

TEST(LongFormPath, LengthIsCountedInUtf16UnitsOfTheFullPath) {
  const std::string root = "C:\\";  // three units
  const struct {
    std::string path;
    bool isLong;
  } cases[] = {
      {root + std::string(256, 'a'), false},  // 259 units
      {root + std::string(257, 'a'), true},   // 260
      // U+00E9: two bytes, one unit; 400 bytes are still short.
      {root +
           [] {
             std::string text;
             for (int i = 0; i < 200; ++i) text += "\xC3\xA9";
             return text;
           }(),
       false},
      // U+1F600: four bytes, two units (a surrogate pair); 129 of them and three units are 261.
      {root +
           [] {
             std::string text;
             for (int i = 0; i < 129; ++i) text += "\xF0\x9F\x98\x80";
             return text;
           }(),
       true},
      // Relative: the current directory counts.
      {std::string(246, 'a'), false},  // C:\src\ and 246: 253
      {std::string(253, 'a'), true},   // 260
  };
  for (const auto& c : cases) {
    const std::string form = longFormPath(c.path, directories("C:\\src"));
    EXPECT_EQ(form.starts_with("\\\\?\\"), c.isLong) << c.path.size() << " bytes: " << form;
  }
}

}  // namespace
}  // namespace paths
