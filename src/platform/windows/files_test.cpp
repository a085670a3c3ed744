/*
 * Checks the Windows file calls against real files and directories. A fixture gives each test a
 * fresh directory, fills it through the wide API and std::filesystem, and turns the UTF-16 names
 * into the UTF-8 paths that the calls under test take. Expected error texts are asked of the
 * system at run time, so the checks do not depend on its display language. Paths past MAX_PATH
 * have their own helpers, which must create the directories before a file is written into them.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"

namespace platform {
namespace {

// UTF-16 to UTF-8 for the fixtures, written here rather than taken from the code under test.
std::string utf8(std::wstring_view text) {
  // WideCharToMultiByte treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // Without a buffer the call only returns the bytes needed, for example 3 for the euro sign; the
  // second call fills them in.
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, converted.data(), bytes, nullptr, nullptr);
  return converted;
}

// The system's text for an error, through the wide API, line break removed.
std::string wideSystemText(DWORD error) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of its own buffer in the
  // pointer, hence the cast and the LocalFree after the copy.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  return utf8(text);
}

// A directory of its own below the temporary directory; names are UTF-16 as the system keeps them.
class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, temp), 0u);
    // The process id keeps test programs running side by side apart, the counter the tests within
    // one: the third test of process 4242 gets sqlxref-files-4242-3.
    root_ = std::filesystem::path(temp) / (L"sqlxref-files-" + std::to_wstring(::GetCurrentProcessId()) +
                                           L"-" + std::to_wstring(++counter_));
    // Process ids are reused, so an earlier run may have left a directory of this name; its files
    // would upset the tests for missing paths.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    // The overload taking an error code does not throw when something cannot be deleted, so
    // cleaning up does not fail a test.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // An empty relative path gives the root with a trailing separator, which the tests use to name
  // the root itself.
  std::filesystem::path wide(std::wstring_view relative) const { return root_ / std::wstring(relative); }
  // The UTF-8 path the tool would be given, with backslashes.
  std::string path(std::wstring_view relative) const { return utf8(wide(relative).wstring()); }

  void write(std::wstring_view relative, std::string_view bytes) const {
    std::filesystem::create_directories(wide(relative).parent_path());
    writeAt(wide(relative).wstring(), bytes);
  }
  void makeDirectory(std::wstring_view relative) const {
    std::filesystem::create_directories(wide(relative));
  }
  // Directories and a file past MAX_PATH, made through the long form so that the fixture does not
  // depend on the code under test nor on whether the system holds to the limit.
  void makeDeepDirectories(std::wstring_view relative) const {
    std::wstring at = L"\\\\?\\" + root_.wstring();
    for (std::size_t start = 0; start <= relative.size();) {
      // CreateDirectoryW makes one level at a time. For "a\b" the first round ends at 1 and makes
      // a, the second ends at 3 and makes a\b, and start 4 then ends the loop.
      const std::size_t end = std::min(relative.find(L'\\', start), relative.size());
      at += L"\\" + std::wstring(relative.substr(start, end - start));
      // A level that is already there is accepted, so that calls may share leading directories.
      ASSERT_TRUE(::CreateDirectoryW(at.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
      start = end + 1;
    }
  }
  // Unlike write, this does not create the parent directories; makeDeepDirectories has to run
  // first.
  void writeDeep(std::wstring_view relative, std::string_view bytes) const {
    writeAt(L"\\\\?\\" + wide(relative).wstring(), bytes);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  static void writeAt(const std::wstring& full, std::string_view bytes) {
    // CREATE_ALWAYS empties an existing file, so a shorter content leaves nothing of a longer one
    // written before it.
    const HANDLE file =
        ::CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    ::CloseHandle(file);
    // Checked only after the handle is closed: a file left open for writing would make later reads
    // fail with a sharing violation.
    ASSERT_TRUE(ok);
    ASSERT_EQ(wrote, bytes.size());
  }

  // Static because GoogleTest builds a new fixture object for each test; a plain member would
  // start again at 0 and repeat the directory name.
  static inline int counter_ = 0;
  std::filesystem::path root_;
};

// Turns the expected exception into its message, so that one comparison covers both a wrong text
// and a call that did not fail. Other exception types pass through and fail the test.
template <typename Call>
std::string fileFailure(Call call) {
  try {
    call();
  } catch (const sqlxref::FileError& failure) {
    return failure.message();
  }
  return "(no FileError)";
}

TEST_F(WindowsFiles, ReadsEveryByteOfTheFile) {
  std::string large(3 * 1024 * 1024 + 7, '\0');
  // 131 and 251 share no factor, so the bytes run 0, 131, 11 and so on through 251 different
  // values before repeating. As 251 divides no power of two, a block read twice or misplaced by a
  // buffer's size would show.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 131 % 251);
  // The contents cover what a text-mode read would change: CR LF pairs, a NUL and 0x1A, which ends
  // a text stream. The explicit lengths keep the literal with a NUL whole.
  const std::vector<std::string> contents = {"", "x", std::string("\xFF\xFE", 2),
                                             std::string("line\r\nnext\n\0\x1A\xFF end", 18), large};
  for (const std::string& content : contents) {
    write(L"file.bin", content);
    EXPECT_EQ(readWholeFile(path(L"file.bin")), content) << content.size() << " bytes";
  }
}

TEST_F(WindowsFiles, PathsReachTheSystemAsUtf16) {
  // Latin, euro sign and a character outside the BMP (a surrogate pair in UTF-16).
  const std::wstring directory = L"Donn\u00E9es \u20AC";
  // The last character is one code point, but two units in UTF-16 and four bytes in UTF-8, so
  // converting unit by unit would break the name.
  const std::wstring file = directory + L"\\\u00C4rger\U0001F600.Table.sql";
  write(file, "create table");
  EXPECT_TRUE(pathExists(path(directory)));
  EXPECT_TRUE(isDirectory(path(directory)));
  EXPECT_TRUE(pathExists(path(file)));
  EXPECT_FALSE(isDirectory(path(file)));
  EXPECT_EQ(readWholeFile(path(file)), "create table");
}

TEST_F(WindowsFiles, AnySpellingOfThePathFindsTheFile) {
  write(L"Sales\\Tables\\dbo.Orders.Table.sql", "orders");
  // The spellings differ in separators, letter case and dot segments; the upper-case one relies on
  // the file system ignoring case.
  for (const std::wstring spelling :
       {L"Sales\\Tables\\dbo.Orders.Table.sql", L"Sales/Tables/dbo.Orders.Table.sql",
        L"SALES\\tables\\DBO.ORDERS.TABLE.SQL", L"Sales\\.\\Tables\\dbo.Orders.Table.sql",
        L"Sales\\Tables\\..\\Tables\\dbo.Orders.Table.sql"}) {
    SCOPED_TRACE(path(spelling));
    EXPECT_TRUE(pathExists(path(spelling)));
    EXPECT_EQ(readWholeFile(path(spelling)), "orders");
  }
}

TEST_F(WindowsFiles, PathEndsAtItsFirstNul) {
  write(L"a.sql", "a");
  // The length 8 counts the NUL and the seven letters after it; without it the literal would end
  // at the NUL and add nothing.
  const std::string withNul = path(L"a.sql") + std::string("\0missing", 8);
  EXPECT_TRUE(pathExists(withNul));
  EXPECT_FALSE(isDirectory(withNul));
  EXPECT_EQ(readWholeFile(withNul), "a");
  // If the NUL were dropped instead of ending the path, this would name the file a.sql and the
  // answer would be false.
  EXPECT_TRUE(isDirectory(path(L"") + std::string("\0a.sql", 6)));
}

TEST_F(WindowsFiles, PathExistsForFilesAndDirectoriesOnly) {
  write(L"a.sql", "");
  makeDirectory(L"db");
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {path(L"a.sql"), true},
      {path(L"db"), true},
      {path(L"db\\"), true},
      {path(L"missing.sql"), false},
      {path(L"missing\\a.sql"), false},
      {path(L"a.sql\\below"), false},
      {"", false},
      {std::string("\0", 1) + path(L"a.sql"), false},
  };
  // The empty path and the one starting with NUL both reach the system as an empty name, which it
  // does not find.
  for (const auto& c : cases) EXPECT_EQ(pathExists(c.path), c.exists) << c.path;
}

TEST_F(WindowsFiles, InvalidUtf8FailsBeforeTheSystemIsAsked) {
  write(L"a.sql", "a");
  // The first literal is split because the b would otherwise be read as a further digit of the hex
  // escape.
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {"a\xFF"
       "b",
       "Invalid UTF-8 sequence (at index 1)"},
      {"\xC3\x28", "Invalid UTF-8 sequence (at index 1)"},
      // The whole path is checked, also what follows a NUL.
      {path(L"a.sql") + std::string("\0\xE2\x82", 3),
       "Attempted to decode past the end of a string (at index 2)"},
  };
  for (const auto& c : cases) {
    const std::vector<void (*)(const std::string&)> calls = {
        [](const std::string& p) { pathExists(p); },
        [](const std::string& p) { isDirectory(p); },
        [](const std::string& p) { readWholeFile(p); },
        [](const std::string& p) { directoryIdentity(p); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
      try {
        calls[i](c.path);
        // pathExists and directoryIdentity answer a system failure with a value, so a malformed
        // path that got past the check would arrive here instead of throwing.
        ADD_FAILURE() << "call " << i << " accepted " << c.path;
      } catch (const sqlxref::MalformedTextError& failure) {
        EXPECT_EQ(failure.message(), c.message) << "call " << i;
      }
    }
  }
}

TEST_F(WindowsFiles, FailuresCarryThePathAndTheSystemText) {
  write(L"a.sql", "a");
  makeDirectory(L"db");
  // A writer that holds the file open: the read shares with readers only.
  write(L"busy.sql", "busy");
  // This handle itself lets others read. The conflict arises because readWholeFile does not share
  // with writers, and an open writer already exists.
  const HANDLE writer =
      ::CreateFileW(wide(L"busy.sql").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);

  const struct {
    const char* what;
    std::string path;
    // One signature for all rows lets a table drive them; isDirectory's answer becomes a string
    // only to fit it.
    std::string (*call)(const std::string&);
    DWORD error;
  } cases[] = {
      {"read missing file", path(L"missing.sql"), [](const std::string& p) { return readWholeFile(p); },
       ERROR_FILE_NOT_FOUND},
      {"read below missing directory", path(L"none\\a.sql"),
       [](const std::string& p) { return readWholeFile(p); }, ERROR_PATH_NOT_FOUND},
      {"read directory", path(L"db"), [](const std::string& p) { return readWholeFile(p); },
       ERROR_ACCESS_DENIED},
      {"read file held by a writer", path(L"busy.sql"), [](const std::string& p) { return readWholeFile(p); },
       ERROR_SHARING_VIOLATION},
      {"attributes of missing file", path(L"missing.sql"),
       [](const std::string& p) { return std::string(isDirectory(p) ? "yes" : "no"); }, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    const std::string message = fileFailure([&] { c.call(c.path); });
    // The code under test gets its text through the ANSI code page and the helper through UTF-16,
    // so equality also shows that the conversion kept the characters.
    EXPECT_EQ(message, c.path + ": " + wideSystemText(c.error)) << c.what;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << c.what;
  }
  ::CloseHandle(writer);
  // With the writer gone the same read succeeds, which ties the earlier failure to the open
  // handle.
  EXPECT_EQ(readWholeFile(path(L"busy.sql")), "busy");
}

TEST_F(WindowsFiles, FileOfFourGibibytesOrMoreFailsInsteadOfBeingCutShort) {
  // Sparse, so that no disk space is taken.
  const HANDLE file = ::CreateFileW(wide(L"huge.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER size;
  // The size has a high word of 1 and a low word of 5; code that looked at the low word alone
  // would return 5 bytes as the whole file.
  size.QuadPart = (1LL << 32) + 5;
  const bool sized = ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
  ::CloseHandle(file);
  // The handle is closed by now, as the read would otherwise stop at a sharing violation and not
  // reach the size check.
  ASSERT_TRUE(sized);
  const std::string huge = path(L"huge.bin");
  EXPECT_EQ(fileFailure([&] { readWholeFile(huge); }),
            huge + ": " + wideSystemText(ERROR_ARITHMETIC_OVERFLOW));
}

TEST_F(WindowsFiles, DirectoryIdentityIsTheSameWhateverPathNamesIt) {
  makeDirectory(L"db\\sub");
  makeDirectory(L"other");
  const std::optional<DirectoryIdentity> db = directoryIdentity(path(L"db"));
  ASSERT_TRUE(db.has_value());
  for (const std::wstring spelling : {L"db\\", L"DB", L"db\\.", L"db\\sub\\..", L"db/sub/.."}) {
    EXPECT_EQ(directoryIdentity(path(spelling)), db) << path(spelling);
  }
  EXPECT_NE(directoryIdentity(path(L"db\\sub")), db);
  EXPECT_NE(directoryIdentity(path(L"other")), db);
  // The empty relative path is the root, the parent of db.
  EXPECT_NE(directoryIdentity(path(L"")), db);
  // A directory the system cannot give an identity for has none, and that is no failure.
  EXPECT_EQ(directoryIdentity(path(L"none")), std::nullopt);
  EXPECT_EQ(directoryIdentity(path(L"none\\deeper")), std::nullopt);
}

TEST_F(WindowsFiles, PathsPastMaxPathReachTheirFiles) {
  std::wstring deep;  // five levels of 62 characters
  // Each level is 60 letters, an underscore and a digit. Five of them with four separators make
  // 314 characters, past MAX_PATH (260) even before the root is added.
  for (int level = 0; level < 5; ++level)
    deep += (level ? L"\\" : L"") + std::wstring(60, L'd') + L"_" + std::to_wstring(level);
  makeDeepDirectories(deep + L"\\sub");
  writeDeep(deep + L"\\Orders.Table.sql", "orders");
  const std::string directory = path(deep);
  ASSERT_GT(directory.size(), 300u);
  std::string slashed = directory;
  // Replacing single bytes is enough: in UTF-8 the backslash byte does not occur inside a longer
  // character.
  for (char& byte : slashed) {
    if (byte == '\\') byte = '/';
  }
  const std::string file = directory + "\\Orders.Table.sql";
  // Every spelling that the system resolves itself for a short path: the long form must resolve it too.
  for (const std::string& spelling :
       {file, slashed + "/Orders.Table.sql", directory + "\\.\\none\\..\\Orders.Table.sql",
        directory + "\\sub.\\..\\\\Orders.Table.sql", file + " . ."}) {
    // slashed is as long as directory, so the cut leaves just the part that differs. The directory
    // none need not exist, since \none\.. cancels out in the text; the dot after sub and the
    // closing dots and spaces are dropped as Windows does for short paths.
    SCOPED_TRACE(spelling.substr(directory.size()));
    EXPECT_TRUE(pathExists(spelling));
    EXPECT_FALSE(isDirectory(spelling));
    EXPECT_EQ(readWholeFile(spelling), "orders");
  }
  EXPECT_TRUE(isDirectory(directory));
  EXPECT_TRUE(isDirectory(directory + "\\"));
  EXPECT_FALSE(pathExists(file + "\\below"));
  const std::optional<DirectoryIdentity> identity = directoryIdentity(directory);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(directoryIdentity(slashed + "/sub/.."), identity);
  EXPECT_NE(directoryIdentity(directory + "\\sub"), identity);
  const std::string missing = directory + "\\missing.sql";
  EXPECT_FALSE(pathExists(missing));
  // The message has to show the path as given, without the prefix of the long form.
  EXPECT_EQ(fileFailure([&] { readWholeFile(missing); }),
            missing + ": " + wideSystemText(ERROR_FILE_NOT_FOUND));

  // Relative to the current directory, and drive-relative on its drive.
  wchar_t previous[MAX_PATH + 1];
  // The current directory belongs to the whole process, so it is saved and put back at the end.
  // Windows also refuses to remove a directory that is current, which would leave the root behind
  // in TearDown.
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH + 1, previous), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(root().c_str()));
  const std::string relative = utf8(deep) + "\\Orders.Table.sql";
  // The drive name, such as "C:". Joined to relative without a separator it means the current
  // directory of that drive, not its root.
  const std::string drive = utf8(root().wstring().substr(0, 2));
  for (const std::string& spelling : {relative, ".\\" + relative, drive + relative}) {
    SCOPED_TRACE(spelling.substr(0, 3));
    EXPECT_TRUE(pathExists(spelling));
    EXPECT_EQ(readWholeFile(spelling), "orders");
  }
  EXPECT_EQ(directoryIdentity(utf8(deep)), identity);
  ::SetCurrentDirectoryW(previous);
}

}  // namespace
}  // namespace platform
