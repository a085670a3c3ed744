/*
 * Checks how Name turns a path into parts, key and order. The tests build names straight from path
 * text and compare the results, so no script file has to exist. The table of paths that the first
 * test walks is shared with other tests, while the later ones keep their own rows for
 * normalization, paths that do not fit, key collisions, invalid text and ordering.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "catalogue/name.h"
#include "catalogue/testing/script_paths.h"
#include "failure.h"

namespace catalogue {
namespace {

TEST(Name, ReadsDatabaseTypeAndObjectOutOfThePath) {
  for (const ScriptPathCase& c : kScriptPathCases) {
    SCOPED_TRACE(std::string(c.path));
    const Name name(c.path);
    // Holds only because the table's paths are already normalized; a row with a / or a .. would
    // fail here.
    EXPECT_EQ(name.path(), c.path);
    EXPECT_EQ(name.toString(), c.path);
    EXPECT_EQ(name.database(), c.database);
    EXPECT_EQ(name.objectType(), c.objectType);
    EXPECT_EQ(name.objectName(), c.objectName);
    EXPECT_EQ(name.key(), c.key);
  }
}

TEST(Name, NormalizesThePathBeforeMatching) {
  struct NormalizedCase {
    std::string_view joinedPath;
    std::string_view path;
    std::string_view key;
  };
  const NormalizedCase cases[] = {
      {R"(C:\work\Sales\Procedures\dbo.GetOrders.StoredProcedure.sql)",
       R"(C:\work\Sales\Procedures\dbo.GetOrders.StoredProcedure.sql)", "Sales~StoredProcedure~GetOrders"},
      // Separators, dots and doubled separators.
      {R"(.\Sales\Tables\dbo.Orders.Table.sql)", R"(Sales\Tables\dbo.Orders.Table.sql)",
       "Sales~Table~Orders"},
      {"./db//Tables/./dbo.T.Table.sql", R"(db\Tables\dbo.T.Table.sql)", "db~Table~T"},
      {R"(x\..\Sales\Views\..\Tables\dbo.Orders.Table.sql)", R"(Sales\Tables\dbo.Orders.Table.sql)",
       "Sales~Table~Orders"},
      {"Sales/Tables/dbo.Orders.Table.sql", R"(Sales\Tables\dbo.Orders.Table.sql)", "Sales~Table~Orders"},
      // The Kelvin sign and the long s are case variants of k and s.
      {"Sales\\Tables\\dbo.Orders.Table.\xC5\xBFql", "Sales\\Tables\\dbo.Orders.Table.\xC5\xBFql",
       "Sales~Table~Orders"},
      // Non-ASCII letters are word characters.
      {"Ventes\xC3\xA9\\Tables\\dbo.Caf\xC3\xA9.Table.sql",
       "Ventes\xC3\xA9\\Tables\\dbo.Caf\xC3\xA9.Table.sql", "Ventes\xC3\xA9~Table~Caf\xC3\xA9"},
  };
  for (const NormalizedCase& c : cases) {
    SCOPED_TRACE(std::string(c.joinedPath));
    const Name name(c.joinedPath);
    EXPECT_EQ(name.path(), c.path);
    EXPECT_EQ(name.key(), c.key);
  }
}

TEST(Name, GivesEmptyPartsToAPathThatDoesNotFit) {
  // The pattern needs two backslashes and, after the second, two dots with text before each.
  // Sales\Ta.bles\x.sql has its other dot in the folder, where it does not count.
  for (const std::string_view path :
       {R"(Tables\dbo.Orders.Table.sql)", "dbo.Orders.Table.sql", R"(Sales\Tables\readme.txt)",
        R"(Sales\Ta.bles\x.sql)", "", R"(Sales\Tables\.sql)"}) {
    SCOPED_TRACE(std::string(path));
    const Name name(path);
    EXPECT_EQ(name.database(), "");
    EXPECT_EQ(name.objectType(), "");
    EXPECT_EQ(name.objectName(), "");
    EXPECT_EQ(name.key(), "~~");
  }
}

// The parts are joined without escaping: type B~T with object N and type B with object T~N both
// give A~B~T~N. Equal keys therefore do not prove equal parts.
TEST(Name, KeysWithATildeInAPartCollide) {
  const Name first(R"(x\A\T\dbo.N.B~T.sql)");
  const Name second(R"(x\A\T\dbo.T~N.B.sql)");
  EXPECT_EQ(first.objectType(), "B~T");
  EXPECT_EQ(second.objectName(), "T~N");
  EXPECT_EQ(first.key(), "A~B~T~N");
  EXPECT_EQ(second.key(), "A~B~T~N");
}

TEST(Name, RejectsAPathThatIsNotUtf8) {
  try {
    // E9 opens a three-byte UTF-8 sequence, but a dot follows it instead of a continuation byte.
    const Name name("Sales\\Tables\\dbo.Caf\xE9.Table.sql");
    // Reached only when nothing was raised; without it the test would then pass.
    ADD_FAILURE() << "built " << name.key();
  } catch (const sqlxref::MalformedTextError& failure) {
    EXPECT_TRUE(std::string_view(failure.message()).starts_with("Invalid UTF-8 sequence"))
        << failure.message();
  }
}

TEST(Name, OrdersByObjectNameBytesAlone) {
  struct OrderCase {
    std::string_view before;
    std::string_view after;
  };
  // The deciding bytes are C (43) before c (63), Z (5A) before a (61), and z (7A) before C3, which
  // a signed comparison would put first. Order and A are proper prefixes, so there the length
  // decides.
  const OrderCase cases[] = {
      {R"(S\T\dbo.Customer.Table.sql)", R"(S\T\dbo.customer.Table.sql)"},
      {R"(S\T\dbo.Order.Table.sql)", R"(S\T\dbo.Orders.Table.sql)"},
      {R"(S\T\dbo.Zeta.Table.sql)", R"(S\T\dbo.alpha.Table.sql)"},
      {R"(S\T\dbo.zeta.Table.sql)", "S\\T\\dbo.\xC3\x84pfel.Table.sql"},
      {R"(S\T\dbo.A.Table.sql)", R"(S\T\dbo.A_.Table.sql)"},
      // The empty object name of a path that does not fit orders first.
      {R"(readme.txt)", R"(S\T\dbo.A.Table.sql)"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " < " + std::string(c.after));
    const Name before(c.before);
    const Name after(c.after);
    EXPECT_LT(before.opCmp(after), 0);
    // opCmp picks its sign separately for a differing byte and for a differing length, so each row
    // is also compared the other way round.
    EXPECT_GT(after.opCmp(before), 0);
  }
}

TEST(Name, EqualObjectNamesCompareEqualWhateverElseDiffers) {
  const Name sales(R"(Sales\Tables\dbo.Orders.Table.sql)");
  // Differs in database, type and the absent dbo. prefix, yet its object name is Orders too. A
  // zero from opCmp thus does not mean the same script.
  const Name hr(R"(C:\Hr\Views\Orders.View.sql)");
  EXPECT_EQ(sales.opCmp(hr), 0);
  EXPECT_EQ(hr.opCmp(sales), 0);
  EXPECT_EQ(sales.opCmp(sales), 0);
}

}  // namespace
}  // namespace catalogue
