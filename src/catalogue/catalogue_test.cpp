#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "catalogue/testing/file_table.h"
#include "failure.h"

namespace catalogue {
namespace {

using Kind = Warning::Kind;

// A warning as the reading met it, with the number of scripts catalogued by then, which shows that it
// was handed over where its line stands and not held back.
struct Seen {
  Kind kind;
  std::string path;
  std::size_t catalogued;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << warningText({seen.kind, seen.path}) << " after " << seen.catalogued;
}

struct Reading {
  Catalogue catalogue;
  std::vector<Seen> warnings;
  std::vector<std::string> paths() const {
    std::vector<std::string> result;
    for (const Name& name : catalogue.names()) result.push_back(name.path());
    return result;
  }
};

// Reads the lists from root and keeps what the reading gave, the warnings with their places.
void collect(const FileTable& files, Reading& reading, std::string_view root = ".",
             std::string_view listName = "filelist.txt") {
  collectScripts(
      root, listName, reading.catalogue,
      [&reading](const Warning& warning) {
        reading.warnings.push_back({warning.kind, warning.path, reading.catalogue.size()});
      },
      files);
}

TEST(CollectScripts, ReadsDirectoriesDepthFirstWhereTheirLineStands) {
  FileTable files;
  files.addFile("filelist.txt", "Sales\nHr\\T\\dbo.B.Table.sql\n;Hr\\T\\dbo.C.Table.sql\n\nDeep\n");
  files.addFile("Sales/filelist.txt", "T\\dbo.A.Table.sql\nInner\nT\\dbo.Z.Table.sql\n");
  files.addFile("Sales/Inner/filelist.txt", "..\\Other\\dbo.Y.Table.sql\n");
  files.addFile("Deep/filelist.txt", "Db\\T\\dbo.D.Table.sql");
  for (const char* script :
       {"Sales/T/dbo.A.Table.sql", "Sales/T/dbo.Z.Table.sql", "Sales/Other/dbo.Y.Table.sql",
        "Hr/T/dbo.B.Table.sql", "Hr/T/dbo.C.Table.sql", "Deep/Db/T/dbo.D.Table.sql"}) {
    files.addFile(script, "");
  }
  Reading reading;
  collect(files, reading);
  EXPECT_EQ(reading.paths(),
            (std::vector<std::string>{"Sales\\T\\dbo.A.Table.sql", "Sales\\Other\\dbo.Y.Table.sql",
                                      "Sales\\T\\dbo.Z.Table.sql", "Hr\\T\\dbo.B.Table.sql",
                                      "Deep\\Db\\T\\dbo.D.Table.sql"}));
  EXPECT_EQ(reading.warnings, std::vector<Seen>{});
}

TEST(CollectScripts, KeepsTheFirstScriptOfEachKey) {
  FileTable files;
  files.addFile("filelist.txt",
                "New\nDb\\T\\dbo.A.Table.sql\nDb\\T\\A.Table.sql\nDb\\T\\readme.txt\nx.sql\n");
  files.addFile("New/filelist.txt", "Db\\T\\dbo.A.Table.sql\n");
  for (const char* script :
       {"New/Db/T/dbo.A.Table.sql", "Db/T/dbo.A.Table.sql", "Db/T/A.Table.sql", "Db/T/readme.txt", "x.sql"}) {
    files.addFile(script, "");
  }
  Reading reading;
  collect(files, reading);
  EXPECT_EQ(reading.paths(), (std::vector<std::string>{"New\\Db\\T\\dbo.A.Table.sql", "Db\\T\\readme.txt"}));
  ASSERT_NE(reading.catalogue.find("Db~Table~A"), nullptr);
  EXPECT_EQ(reading.catalogue.find("Db~Table~A")->path(), "New\\Db\\T\\dbo.A.Table.sql");
  ASSERT_NE(reading.catalogue.find("~~"), nullptr);
  EXPECT_EQ(reading.catalogue.find("~~")->path(), "Db\\T\\readme.txt");
  EXPECT_EQ(reading.catalogue.find("db~Table~A"), nullptr);
}

TEST(CollectScripts, HandsOverEachWarningWhereItsLineStands) {
  FileTable files;
  files.addFile("filelist.txt", "Db\\T\\dbo.A.Table.sql\nNoList\nmissing.sql\n.\nDb\\T\\dbo.B.Table.sql\n");
  files.addDirectory("NoList");
  files.addFile("Db/T/dbo.A.Table.sql", "");
  files.addFile("Db/T/dbo.B.Table.sql", "");
  Reading reading;
  collect(files, reading);
  EXPECT_EQ(reading.warnings, (std::vector<Seen>{{Kind::missingList, ".\\NoList\\filelist.txt", 1},
                                                 {Kind::missingPath, ".\\missing.sql", 1},
                                                 {Kind::listBeingRead, ".\\.\\filelist.txt", 1}}));
  EXPECT_EQ(reading.catalogue.size(), 2u);
  EXPECT_EQ(warningText({Kind::missingList, "p"}), "Warning: File list does not exist: 'p'");
  EXPECT_EQ(warningText({Kind::listBeingRead, "p"}), "Warning: File list is already being read: 'p'");
  EXPECT_EQ(warningText({Kind::missingPath, "p"}), "Warning: File does not exist: 'p'");
}

TEST(CollectScripts, AMissingRootListIsAWarningOnly) {
  const FileTable files;
  Reading reading;
  collect(files, reading, "Nowhere");
  EXPECT_EQ(reading.warnings, (std::vector<Seen>{{Kind::missingList, "Nowhere\\filelist.txt", 0}}));
  EXPECT_TRUE(reading.catalogue.empty());
}

TEST(CollectScripts, DoesNotReadAgainADirectoryWhoseListIsOpen) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lists;
    std::vector<Seen> warnings;
  };
  const Case cases[] = {
      // The rest of the list goes on after the warning.
      {"through ..",
       {{"filelist.txt", "Sub\n"}, {"Sub/filelist.txt", "..\nnone.sql\n"}},
       {{Kind::listBeingRead, ".\\Sub\\..\\filelist.txt", 0}, {Kind::missingPath, ".\\Sub\\none.sql", 0}}},
      {"a deeper cycle",
       {{"filelist.txt", "A\n"}, {"A/filelist.txt", "B\n"}, {"A/B/filelist.txt", "..\\..\\A\n"}},
       {{Kind::listBeingRead, ".\\A\\B\\..\\..\\A\\filelist.txt", 0}}},
      // Only the lists open on the way down count: a directory reached twice side by side is read twice.
      {"twice without a cycle",
       {{"filelist.txt", "A\nA\n"}, {"A/filelist.txt", "none.sql\n"}},
       {{Kind::missingPath, ".\\A\\none.sql", 0}, {Kind::missingPath, ".\\A\\none.sql", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileTable files;
    for (const auto& [path, content] : c.lists) files.addFile(path, content);
    Reading reading;
    collect(files, reading);
    EXPECT_EQ(reading.warnings, c.warnings);
  }
}

// A directory without an identity cannot be guarded, and that is no failure: with a rooted list name,
// the root need not even exist.
TEST(CollectScripts, ReadsUnguardedWhereADirectoryHasNoIdentity) {
  FileTable files;
  files.addFile("/lists/all.txt", "Db\\T\\dbo.A.Table.sql\n/Db/T/dbo.B.Table.sql\n");
  files.addFile("/Db/T/dbo.B.Table.sql", "");
  Reading reading;
  collect(files, reading, "nonexistent", "/lists/all.txt");
  EXPECT_EQ(reading.warnings,
            (std::vector<Seen>{{Kind::missingPath, "nonexistent\\Db\\T\\dbo.A.Table.sql", 0}}));
  EXPECT_EQ(reading.paths(), std::vector<std::string>{"\\Db\\T\\dbo.B.Table.sql"});

  FileTable unnamed;
  unnamed.addFile("filelist.txt", "Sub\n");
  unnamed.addFile("Sub/filelist.txt", "Db\\T\\dbo.A.Table.sql\n");
  unnamed.addFile("Sub/Db/T/dbo.A.Table.sql", "");
  unnamed.withoutIdentity("Sub");
  Reading unguarded;
  collect(unnamed, unguarded);
  EXPECT_EQ(unguarded.paths(), std::vector<std::string>{"Sub\\Db\\T\\dbo.A.Table.sql"});
  EXPECT_EQ(unguarded.warnings, std::vector<Seen>{});
}

// Lists long enough to be examined ahead on other threads, interrupted by directories with long lists
// of their own: the catalogue and the warnings come in line order all the same.
TEST(CollectScripts, LongListsReadAsLineByLine) {
  FileTable files;
  std::vector<std::string> expectedPaths;
  std::vector<Seen> expectedWarnings;
  std::string root;
  for (int i = 0; i < 20000; ++i) {
    const std::string name = "dbo.N" + std::to_string(i) + ".Table.sql";
    if (i % 5000 == 2500) {
      const std::string sub = "Sub" + std::to_string(i);
      root += sub + "\n";
      std::string list;
      for (int j = 0; j < 3000; ++j) {
        const std::string inner = "Db\\T\\dbo.S" + std::to_string(i) + "x" + std::to_string(j) + ".Table.sql";
        list += inner + "\n";
        if (j % 7 == 0) {
          expectedWarnings.push_back({Kind::missingPath, ".\\" + sub + "\\" + inner, expectedPaths.size()});
        } else {
          files.addFile(sub + "/" + inner, "");
          expectedPaths.push_back(sub + "\\" + inner);
        }
      }
      files.addFile(sub + "/filelist.txt", list);
    } else if (i % 3 == 0) {
      root += "Db\\T\\" + name + "\n";
      expectedWarnings.push_back({Kind::missingPath, ".\\Db\\T\\" + name, expectedPaths.size()});
    } else {
      root += "Db\\T\\" + name + "\n";
      files.addFile("Db/T/" + name, "");
      expectedPaths.push_back("Db\\T\\" + name);
    }
  }
  files.addFile("filelist.txt", root);
  Reading reading;
  collect(files, reading);
  EXPECT_EQ(reading.paths(), expectedPaths);
  EXPECT_EQ(reading.warnings, expectedWarnings);
}

// What examining a line raises is raised when the reading reaches that line: everything before it done,
// nothing after it, though lines after it (here one that fails the other way) were examined ahead. The
// line lies past the first window of entries examined ahead.
TEST(CollectScripts, AFailureEndsTheReadingAtItsLine) {
  struct Case {
    const char* what;
    std::string failingLine;
    std::string laterFailingLine;
    std::string message;
  };
  const Case cases[] = {
      {"a script path that is not UTF-8", "Db\\T\\dbo.Caf\xE9.Table.sql", "Locked", "Invalid UTF-8 sequence"},
      {"a directory whose list cannot be read", "Locked", "Db\\T\\dbo.Caf\xE9.Table.sql",
       ".\\Locked\\filelist.txt: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileTable files;
    files.addUnreadableFile("Locked/filelist.txt", "Permission denied");
    files.addFile("Db/T/dbo.Caf\xE9.Table.sql", "");
    std::string list;
    for (int i = 0; i < 12000; ++i) {
      if (i == 10000) {
        list += c.failingLine + "\n";
      } else if (i == 10001) {
        list += c.laterFailingLine + "\n";
      } else {
        list += "missing" + std::to_string(i) + ".sql\n";
      }
    }
    files.addFile("filelist.txt", list);
    Reading reading;
    try {
      collect(files, reading);
      ADD_FAILURE() << "no failure";
    } catch (const sqlxref::Failure& failure) {
      EXPECT_TRUE(std::string_view(failure.message()).starts_with(c.message)) << failure.message();
    }
    ASSERT_EQ(reading.warnings.size(), 10000u);
    EXPECT_EQ(reading.warnings.back().path, ".\\missing9999.sql");
  }
}

// The open lists are held on a stack of their own, not the machine's, so the nesting has no limit.
TEST(CollectScripts, ListsNestedAHundredThousandDeepEndWithTheCatalogue) {
  constexpr int kLevels = 100000;
  FileTable files;
  files.addFile("filelist.txt", "/d1\n");
  for (int level = 1; level < kLevels; ++level) {
    files.addFile("/d" + std::to_string(level) + "/filelist.txt", "/d" + std::to_string(level + 1) + "\n");
  }
  files.addFile("/d" + std::to_string(kLevels) + "/filelist.txt", "Db\\T\\dbo.Deep.Table.sql\n");
  files.addFile("/d" + std::to_string(kLevels) + "/Db/T/dbo.Deep.Table.sql", "");
  Reading reading;
  collect(files, reading);
  EXPECT_EQ(reading.paths(),
            std::vector<std::string>{"\\d" + std::to_string(kLevels) + "\\Db\\T\\dbo.Deep.Table.sql"});
  EXPECT_EQ(reading.warnings, std::vector<Seen>{});
}

}  // namespace
}  // namespace catalogue
