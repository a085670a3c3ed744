// Script files of every encoding through the real executable: what the report finds in them, and how a
// file that cannot be taken as text ends the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/testing/failure_report.h"
#include "harness.h"

namespace {

using e2e::FixtureTree;
using e2e::runTool;
using e2e::streamLines;
using namespace std::string_literals;

// Each case catalogues two scripts: Db\T\dbo.Orders.Table.sql, holding the bytes of the case, and
// Db\T\dbo.Caf\xC3\xA9.Table.sql, holding "x". The Orders script comes second in the report.
struct TextCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> orderLines;  // after its progress line
};

const std::vector<std::string> cafeLines = {"1 of 2: Db\\T\\dbo.Caf\xC3\xA9.Table.sql"};
const std::string ordersProgress = "2 of 2: Db\\T\\dbo.Orders.Table.sql";

void writeTree(const FixtureTree& tree, const std::string& ordersBytes) {
  tree.write("filelist.txt", "Db\\T\\dbo.Orders.Table.sql\nDb\\T\\dbo.Caf\xC3\xA9.Table.sql\n");
  tree.write("Db/T/dbo.Orders.Table.sql", ordersBytes);
  tree.write("Db/T/dbo.Caf\xC3\xA9.Table.sql", "x");
}

// Runs the tool on the two-script tree whose Orders script holds ordersBytes; expectedErr receives what
// standard error must hold when the Orders script's own lines are orderLines.
e2e::RunResult runOnOrders(const std::string& ordersBytes, const std::vector<std::string>& orderLines,
                           std::string& expectedErr) {
  const FixtureTree tree;
  writeTree(tree, ordersBytes);
  std::vector<std::string> lines = cafeLines;
  lines.push_back(ordersProgress);
  lines.insert(lines.end(), orderLines.begin(), orderLines.end());
  expectedErr = streamLines(lines);
  return runTool({}, tree.root());
}

// The UTF-16LE mark, then the units low byte first.
std::string utf16le(std::u16string_view units) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST(ScriptText, EncodingsAreTakenAsTheMarkSays) {
  const std::vector<std::string> both = {"\tDb~Table~Orders", "\t\tDb~Table~Caf\xC3\xA9",
                                         "\t\tDb~Table~Orders"};
  const std::vector<std::string> orders = {"\tDb~Table~Orders", "\t\tDb~Table~Orders"};
  const TextCase cases[] = {
      {"UTF-16LE", utf16le(u"FROM Orders"), orders},
      {"UTF-16LE with letters beyond ASCII", utf16le(u"CAF\u00C9 orders"), both},
      {"UTF-16LE with a surrogate pair", utf16le(u"\U0001F600Orders"), orders},
      {"UTF-16LE with an unpaired surrogate", utf16le(u"\xD83DOrders"), orders},
      {"the UTF-16LE mark alone", "\xFF\xFE"s, {}},
      {"an empty file", ""s, {}},
      {"one FF byte", "\xFF"s, {}},
      {"FF without FE", "\xFF"s + "A Orders", orders},
      {"the big-endian mark is no mark", "\xFE\xFF\0O\0r\0d\0e\0r\0s"s, {}},
      {"the UTF-8 mark stays in the text", "\xEF\xBB\xBF"s + "Orders caf\xC3\xA9", both},
      {"a UTF-8 text", "SELECT * FROM dbo.CAF\xC3\x89 JOIN Orders"s, both},
      {"an odd number of bytes without a mark", "Orders"s + "\0"s, orders},
      {"an 8-bit code page with a letter far from every name", "-- Gr\xFC\xDF Gott\r\nSELECT 1 FROM Orders"s,
       orders},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expectedErr;
    const e2e::RunResult result = runOnOrders(c.bytes, c.orderLines, expectedErr);
    EXPECT_EQ(result.err, expectedErr);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(ScriptText, TextThatCannotBeTakenEndsTheRunAtItsScript) {
  struct FailureCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> orderLines;  // after its progress line, before the failure
    std::string message;
    cli::MessageMatch match;
  };
  const FailureCase cases[] = {
      {"an odd UTF-16LE payload",
       utf16le(u"") + "O",
       {},
       "array cast misalignment",
       cli::MessageMatch::kWhole},
      {"an odd UTF-16LE payload after whole units",
       utf16le(u"Or") + "d",
       {},
       "array cast misalignment",
       cli::MessageMatch::kWhole},
      {"an 8-bit letter directly before a name",
       "SELECT 1 FROM \xE9Orders",
       {},
       "Invalid UTF-8 sequence",
       cli::MessageMatch::kStart},
      {"an 8-bit letter directly after a name",
       "SELECT 1 FROM Orders\xE9 x",
       {},
       "Invalid UTF-8 sequence",
       cli::MessageMatch::kStart},
      // The search for Caf\xC3\xA9 comes first and passes; the one for Orders meets the bad byte.
      {"a name found before the failing one keeps its lines",
       "caf\xC3\xA9 \xE9Orders",
       {"\tDb~Table~Orders", "\t\tDb~Table~Caf\xC3\xA9"},
       "Invalid UTF-8 sequence",
       cli::MessageMatch::kStart},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expectedErr;
    const e2e::RunResult result = runOnOrders(c.bytes, c.orderLines, expectedErr);
    EXPECT_EQ(result.err, expectedErr);
    cli::expectFailureReport(result.out, "", "text", c.message, c.match);
    EXPECT_EQ(result.status, 1);
  }
}

}  // namespace
