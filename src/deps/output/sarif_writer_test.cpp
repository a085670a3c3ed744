// SARIF byte for byte on a small run, the 2.1.0 schema's required fields on a hostile one, and file
// paths as URI references.
#include "deps/output/sarif_writer.h"

#include <gtest/gtest.h>

#include "deps/output/testing/strict_json.h"

namespace deps {
namespace {

// Both writer tests use these; their order is the order expected in the output.
const std::vector<SarifRule> kRules = {{"cycle", "A cycle of references"},
                                       {"dangling", "A reference to an object that is gone"}};

TEST(SarifWriter, WritesARunWithRulesAndResults) {
  // One finding for each shape of location: line and column, line without column (no startColumn),
  // and no file (no locations).
  const std::vector<Finding> findings = {
      {"dangling", FindingLevel::error, "Sales~View~V names Sales~Table~Gone", "Sales\\Views\\dbo.V.View.sql",
       3, 17},
      {"cycle", FindingLevel::warning, "P1 and P2 call each other", "Hr\\P1.sql", 9, 0},
      {"cycle", FindingLevel::note, "no place", "", 0, 0},
  };
  StringSink sink;
  writeSarif("0.1", kRules, findings, sink);
  // The raw string is compared whole, so indentation and the newline after the last brace count
  // too.
  EXPECT_EQ(sink.text, R"({
  "version": "2.1.0",
  "$schema": "https://docs.oasis-open.org/sarif/sarif/v2.1.0/os/schemas/sarif-schema-2.1.0.json",
  "runs": [
    {
      "tool": {"driver": {"name": "sqlxdeps", "version": "0.1", "rules": [
          {"id":"cycle","shortDescription":{"text":"A cycle of references"}},
          {"id":"dangling","shortDescription":{"text":"A reference to an object that is gone"}}
        ]}},
      "columnKind": "unicodeCodePoints",
      "results": [
        {"ruleId":"dangling","level":"error","message":{"text":"Sales~View~V names Sales~Table~Gone"},"locations":[{"physicalLocation":{"artifactLocation":{"uri":"Sales/Views/dbo.V.View.sql"},"region":{"startLine":3,"startColumn":17}}}]},
        {"ruleId":"cycle","level":"warning","message":{"text":"P1 and P2 call each other"},"locations":[{"physicalLocation":{"artifactLocation":{"uri":"Hr/P1.sql"},"region":{"startLine":9}}}]},
        {"ruleId":"cycle","level":"note","message":{"text":"no place"}}
      ]
    }
  ]
}
)");
}

TEST(SarifWriter, HostileTextsKeepTheRequiredFields) {
  // The first finding mixes quotes, a newline, a control character and a byte that is not valid
  // UTF-8; the second has empty texts, which must still give a message with a text member.
  const std::vector<Finding> findings = {
      {"dangling", FindingLevel::error, "\"</script>\"\n\x01\xFF", "C:\\x y\\\xC3\xA9#1?.sql", 1, 1},
      {"cycle", FindingLevel::warning, "", "", 0, 0},
  };
  // The empty rule list checks that "rules" is still written, as an array of no items.
  for (const auto& rules : {kRules, std::vector<SarifRule>{}}) {
    StringSink sink;
    writeSarif("1.0 \"beta\"", rules, findings, sink);
    testing::JsonReader reader;
    const auto log = reader.read(sink.text);
    ASSERT_TRUE(log) << reader.error();
    ASSERT_TRUE(log->member("version"));
    EXPECT_EQ(log->member("version")->text, "2.1.0");
    // The assertion ends the test before items[0] could be read from an empty array.
    ASSERT_TRUE(log->member("runs") && log->member("runs")->items.size() == 1);
    // The references and pointers from here on point into the tree that log owns, so log has to
    // outlive them.
    const testing::Json& run = log->member("runs")->items[0];
    const testing::Json* driver = run.member("tool") ? run.member("tool")->member("driver") : nullptr;
    ASSERT_TRUE(driver && driver->member("name"));
    EXPECT_EQ(driver->member("name")->text, "sqlxdeps");
    EXPECT_EQ(driver->member("rules")->items.size(), rules.size());
    ASSERT_TRUE(run.member("results"));
    ASSERT_EQ(run.member("results")->items.size(), findings.size());
    for (const testing::Json& result : run.member("results")->items) {
      ASSERT_TRUE(result.member("message") && result.member("message")->member("text"));
    }
    const testing::Json& first = run.member("results")->items[0];
    // The control character comes back unchanged through its escape, while 0xFF comes back as EF
    // BF BD, the UTF-8 form of U+FFFD.
    EXPECT_EQ(first.member("message")->member("text")->text, "\"</script>\"\n\x01\xEF\xBF\xBD");
    // The URI is encoded byte by byte: the two bytes C3 A9 become "%C3%A9", the colon "%3A", and
    // "#" and "?" are encoded so that they cannot start a fragment or a query.
    EXPECT_EQ(first.member("locations")
                  ->items[0]
                  .member("physicalLocation")
                  ->member("artifactLocation")
                  ->member("uri")
                  ->text,
              "C%3A/x%20y/%C3%A9%231%3F.sql");
  }
}

TEST(SarifWriter, FilePathsBecomeRelativeUriReferences) {
  // The lone 0xFF stays "%FF" here, since fileUri does not repair UTF-8 as the message text is
  // repaired. The last case shows that ".." is passed on, not resolved.
  const std::pair<std::string, std::string> cases[] = {
      {"Sales\\Tables\\dbo.Orders.Table.sql", "Sales/Tables/dbo.Orders.Table.sql"},
      {"a/b-c_d~e.sql", "a/b-c_d~e.sql"},
      {"C:\\db\\x.sql", "C%3A/db/x.sql"},
      {"with space%and#hash?.sql", "with%20space%25and%23hash%3F.sql"},
      {"\xC3\x9C\xFF", "%C3%9C%FF"},
      {"..\\up", "../up"},
  };
  for (const auto& [path, uri] : cases) EXPECT_EQ(fileUri(path), uri) << path;
}

}  // namespace
}  // namespace deps
