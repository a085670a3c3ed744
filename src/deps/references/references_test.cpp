/*
 * Checks reference finding, edge tallying, name hashing, the object index and ObjectList against
 * small hand-made catalogues and generated scripts. In most reference tests a script goes through
 * findReferences with an ObjectIndex, and each result is flattened to one line of text, so that a
 * single comparison covers place, context, targets and resolution. Edge tests feed references,
 * found or built by hand, to appendScriptEdges. Objects are known by their position in the array
 * the index was built from, so expected numbers and keys hang on array order. The randomized tests
 * use fixed seeds and compare results with the source text itself or with an unsplit scan.
 */
#include "deps/references/references.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace deps {
namespace {

// An object's number is its position here, and tests below use 0, 1, 2 and 6 directly, so
// inserting or reordering rows changes their meaning. The rows are picked to collide: Orders
// stands in two databases, Staff is both a role and a schema of Hr, one name carries its schema
// before a dot, and one contains a closing bracket.
const IndexedObject kObjects[] = {
    {"Sales~Table~Orders", "Sales", "Table", "Orders"},                            // 0
    {"Sales~StoredProcedure~GetOrders", "Sales", "StoredProcedure", "GetOrders"},  // 1
    {"Hr~Table~Orders", "Hr", "Table", "Orders"},                                  // 2
    {"Sales~Table~Sales.Customer", "Sales", "Table", "Sales.Customer"},            // 3
    {"Hr~Role~Staff", "Hr", "Role", "Staff"},                                      // 4
    {"Hr~Schema~Staff", "Hr", "Schema", "Staff"},                                  // 5
    {"Hr~Table~Employees", "Hr", "Table", "Employees"},                            // 6
    {"Hr~Table~Odd]Name", "Hr", "Table", "Odd]Name"},                              // 7
};
// Both constants must match the row positions above. They choose the script's own object, which
// decides what counts as same-database and as self.
constexpr std::size_t kGetOrders = 1;
constexpr std::size_t kHrOrders = 2;

// Joins the keys in list order. An empty list gives an empty string, which is why expectations
// without a target show two blanks after the arrow. It suits only object numbers that index
// kObjects.
std::string keys(const ObjectList& objects) {
  std::string out;
  for (const std::size_t object : objects) {
    if (!out.empty()) out += ',';
    out += kObjects[object].key;
  }
  return out;
}

// line:column context `text` -> to / also resolution [self]
std::string describe(const Reference& r) {
  std::string out = std::to_string(r.line);
  out.append(":").append(std::to_string(r.column)).append(" ").append(contextName(r.context));
  out.append(" `").append(r.text).append("` -> ").append(keys(r.to));
  // The part after the slash appears only when there are other candidates, so an expected line
  // without a slash also asserts that this list is empty.
  if (!r.also.empty()) out.append(" / ").append(keys(r.also));
  out.append(" ").append(resolutionName(r.resolution));
  if (r.self) out += " self";
  return out;
}

// Results keep the order findReferences gives them, and a script without references yields an
// empty vector, which the cases with {} rely on.
std::vector<std::string> describeAll(std::size_t from, std::string_view text) {
  // Built on the first call and shared by the later ones, since kObjects never changes.
  static const ObjectIndex index(kObjects);
  std::vector<std::string> out;
  for (const Reference& r : findReferences(index, from, text).references) out.push_back(describe(r));
  return out;
}

TEST(References, TellTheContextsOfOneName) {
  const char* script =
      "CREATE PROCEDURE dbo.GetOrders AS\n"
      "SELECT * FROM dbo.Orders;\n"
      "SELECT * FROM [dbo].[Orders];\n"
      "-- Orders\n"
      "/* a /* Orders */ b */\n"
      "PRINT 'Orders';\n"
      "EXEC(N'SELECT * FROM Orders');\n"
      "DECLARE @sql nvarchar(max) = N'SELECT 1 FROM ' + N'Orders';\n"
      "EXEC sp_executesql @sql;\n"
      "SELECT * INTO #Orders FROM OrdersArchive WHERE @Orders = 1;\n";
  const std::vector<std::string> expected = {
      "1:18 code `dbo.GetOrders` -> Sales~StoredProcedure~GetOrders same-database self",
      "2:15 code `dbo.Orders` -> Sales~Table~Orders / Hr~Table~Orders same-database",
      "3:15 code `[dbo].[Orders]` -> Sales~Table~Orders / Hr~Table~Orders same-database",
      "4:4 comment `Orders` -> Sales~Table~Orders / Hr~Table~Orders same-database",
      "5:9 comment `Orders` -> Sales~Table~Orders / Hr~Table~Orders same-database",
      "6:8 string `Orders` -> Sales~Table~Orders / Hr~Table~Orders same-database",
      "7:22 dynamic `Orders` -> Sales~Table~Orders / Hr~Table~Orders same-database",
      "8:52 dynamic `Orders` -> Sales~Table~Orders / Hr~Table~Orders same-database",
  };
  EXPECT_EQ(describeAll(kGetOrders, script), expected);
}

// One scan: the number of the object that owns the script, the script text, and the described
// references in the order expected.
struct ResolutionCase {
  std::size_t from;
  const char* text;
  std::vector<std::string> expected;
};

// The same name resolves differently by its qualifiers and by the owner. From Hr's own table,
// plain Orders is a self reference to object 2, while Sales.dbo.Orders goes to object 0. A leading
// database the catalogue lacks, as in Archive.dbo.Orders, leaves no target and lists the
// candidates after the slash.
TEST(References, ResolveByTheirParts) {
  // A chain takes at most four parts. In a.b.c.d.Employees the first four end at column 7, so
  // Employees starts a chain of its own at column 9, and Srv.Sales.dbo.Orders.Id is reported
  // without its Id. Reported text keeps the quotes and inner blanks as written, but drops a
  // trailing dot, as in "Employees.".
  const ResolutionCase cases[] = {
      {kHrOrders,
       "Sales.dbo.Orders",
       {"1:1 code `Sales.dbo.Orders` -> Sales~Table~Orders / Hr~Table~Orders qualified"}},
      {kHrOrders,
       "sales . . orders",
       {"1:1 code `sales . . orders` -> Sales~Table~Orders / Hr~Table~Orders qualified"}},
      {kHrOrders,
       "Sales.dbo.Orders.Id",
       {"1:1 code `Sales.dbo.Orders.Id` -> Sales~Table~Orders / Hr~Table~Orders qualified"}},
      {kHrOrders,
       "Srv.Sales.dbo.Orders.Id",
       {"1:1 code `Srv.Sales.dbo.Orders` -> Sales~Table~Orders / Hr~Table~Orders qualified"}},
      {kHrOrders,
       "Archive.dbo.Orders",
       {"1:1 code `Archive.dbo.Orders` ->  / Sales~Table~Orders,Hr~Table~Orders external"}},
      {kHrOrders, "Orders", {"1:1 code `Orders` -> Hr~Table~Orders / Sales~Table~Orders same-database self"}},
      {kGetOrders,
       "x.Orders.Id",
       {"1:1 code `x.Orders.Id` -> Sales~Table~Orders / Hr~Table~Orders same-database"}},
      {kGetOrders,
       "Sales.Orders",
       {"1:1 code `Sales.Orders` ->  / Sales~Table~Orders,Hr~Table~Orders unresolved"}},
      {kGetOrders,
       "[Sales].[Customer]",
       {"1:1 code `[Sales].[Customer]` -> Sales~Table~Sales.Customer qualified"}},
      {kGetOrders,
       "Sales.Customer.Id",
       {"1:1 code `Sales.Customer.Id` -> Sales~Table~Sales.Customer qualified"}},
      {kGetOrders, "Customer", {}},
      {kGetOrders, "[] \"\" x", {}},
      {kGetOrders, "[Hr].[].[Employees]", {"1:1 code `[Hr].[].[Employees]` -> Hr~Table~Employees qualified"}},
      {kGetOrders, "Hr..Staff", {"1:1 code `Hr..Staff` -> Hr~Role~Staff,Hr~Schema~Staff ambiguous"}},
      {kGetOrders, "STAFF", {"1:1 code `STAFF` -> Hr~Role~Staff,Hr~Schema~Staff ambiguous"}},
      {kGetOrders, "employees", {"1:1 code `employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "[Employ]]ees] [Employees",
       {"1:15 code `[Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "#Employees @Employees EmployeesX Employees1 $Employees",
       {"1:46 code `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders, "a.b.c.d.Employees", {"1:9 code `Employees` -> Hr~Table~Employees cross-database"}},
      // Quoted names are compared unquoted, their doubled closing quotes undone.
      {kGetOrders, "\"EMPLOYEES\"", {"1:1 code `\"EMPLOYEES\"` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "[Sales.Customer]",
       {"1:1 code `[Sales.Customer]` -> Sales~Table~Sales.Customer same-database"}},
      {kGetOrders,
       "[odd]]name] \"Odd]Name\" [Odd]Name]",
       {"1:1 code `[odd]]name]` -> Hr~Table~Odd]Name cross-database",
        "1:13 code `\"Odd]Name\"` -> Hr~Table~Odd]Name cross-database"}},
      {kGetOrders, "Employees.", {"1:1 code `Employees` -> Hr~Table~Employees cross-database"}},
  };
  // The script is printed on failure because the cases share this one expectation.
  for (const ResolutionCase& c : cases) EXPECT_EQ(describeAll(c.from, c.text), c.expected) << c.text;
}

// A literal is dynamic when it is executed directly or assigned to a variable that is executed
// later. Executing before the assignment does not count, variable names match in either case (@s
// and @S), and a literal in the next statement is no part of the assignment. For sp_executesql
// only the statement argument is executed; the parameter values after it remain strings.
TEST(References, MarkWhatIsExecuted) {
  // Columns inside nested literals refer to the outer script, each doubled quote counting as two
  // characters. In EXEC('PRINT ''Employees''') the opening takes 6, PRINT and its blank 6 and the
  // doubled quote 2, so the name is at column 15. The last case shows that \r\n inside a literal
  // is one line break.
  const ResolutionCase cases[] = {
      {kGetOrders,
       "SET @s = 'Employees'; PRINT @s",
       {"1:11 string `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "EXEC(@s); SET @s = 'Employees'",
       {"1:21 string `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "SET @s += 'Employees'; EXECUTE (@x + @S)",
       {"1:12 dynamic `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "SET @s = N'SELECT ' + CAST(@c AS int) + N' FROM Employees'; EXEC(@s)",
       {"1:49 dynamic `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "SET @s = 'x' SELECT 'Employees' EXEC(@s)",
       {"1:22 string `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "EXEC sys.sp_executesql @stmt = N'Employees', N'@p int', @p = 'Employees'",
       {"1:34 dynamic `Employees` -> Hr~Table~Employees cross-database",
        "1:63 string `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "SET @q = 'Employees' EXEC sp_executesql @stmt = @q",
       {"1:11 dynamic `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "DECLARE @a int = 1, @q nvarchar(20) = 'Employees'; EXEC(@Q)",
       {"1:40 dynamic `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "EXEC('PRINT ''Employees''')",
       {"1:15 string `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "EXEC('EXEC(''SELECT 1 FROM Employees'')')",
       {"1:28 dynamic `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "SELECT 'EXEC(''Employees'')'",
       {"1:16 string `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders, "EXEC('-- Employees')", {"1:10 comment `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "EXEC sp_executesql 'x', 'Employees'",
       {"1:26 string `Employees` -> Hr~Table~Employees cross-database"}},
      {kGetOrders,
       "EXEC('x''y''\r\n [Employees]')",
       {"2:2 dynamic `[Employees]` -> Hr~Table~Employees cross-database"}},
  };
  for (const ResolutionCase& c : cases) EXPECT_EQ(describeAll(c.from, c.text), c.expected) << c.text;
}

TEST(References, KeepTheLexersFindings) {
  static const ObjectIndex index(kObjects);
  const ScriptReferences found = findReferences(index, kGetOrders, "SELECT 1\n -- \xFF\n'Employees");
  // Fatal assertions guard the indexing and the optional access below, which would be undefined on
  // an empty result.
  ASSERT_EQ(found.references.size(), 1u);
  EXPECT_EQ(found.references[0].line, 3u);
  EXPECT_EQ(found.references[0].column, 2u);
  ASSERT_EQ(found.warnings.size(), 1u);
  EXPECT_EQ(found.warnings[0].kind, LexWarningKind::unterminatedString);
  ASSERT_TRUE(found.firstMalformed.has_value());
  EXPECT_EQ(found.firstMalformed->line, 2u);
  EXPECT_EQ(found.firstMalformed->column, 5u);
}

// The byte offset of a line and column, counted independently of the lexer's own counting.
std::size_t offsetOf(std::string_view text, std::uint32_t line, std::uint32_t column) {
  // A byte order mark takes no column, so 1:1 lies at offset 3 when the text starts with one.
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (std::uint32_t l = 1; l < line; ++l) {
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
    // \r\n is stepped over as one break, a lone \r or \n as one byte. Taking \r\n as two breaks
    // would put every later line number out by one.
    at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
  }
  // A column is one step of stepCharacter, which may cover several bytes, so adding column - 1 to
  // the offset would go wrong in text beyond ASCII.
  for (std::uint32_t c = 1; c < column; ++c) at += stepCharacter(text, at).length;
  return at;
}

TEST(References, PlaceEveryChainWhereItIsWrittenInAnyText) {
  // Fragments that open, close or half-close quotes, comments and EXEC calls, mixed with each kind
  // of line break and malformed bytes, so that random joins form constructs nobody would write by
  // hand.
  const char* const pieces[] = {"Employees", "Staff", "Hr",   ".",     "..",       "[",
                                "]",         "]]",    "\"",   "'",     "''",       "N'",
                                "--",        "/*",    "*/",   "EXEC(", "EXEC ",    "sp_executesql ",
                                "@s = ",     "(",     ")",    "+",     " ",        "\r",
                                "\n",        "\r\n",  "\xFF", "\xC3",  "\xC3\xA9", "\xEF\xBB\xBF",
                                "x"};
  static const ObjectIndex index(kObjects);
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // The count runs from random() % 30 down to 0 inclusive, which gives 1 to 30 pieces and never
    // an empty text.
    for (int i = static_cast<int>(random() % 30); i >= 0; --i) text += pieces[random() % std::size(pieces)];
    for (const Reference& r : findReferences(index, kGetOrders, text).references) {
      // Checked first, because an empty text would compare equal at whatever place was reported.
      ASSERT_FALSE(r.text.empty()) << text;
      // The reported text must equal the source bytes at its place, quotes and doubled quotes
      // included.
      ASSERT_EQ(text.compare(offsetOf(text, r.line, r.column), r.text.size(), r.text), 0)
          << text << " at " << r.line << ":" << r.column << " `" << r.text << "`";
    }
  }
}

// In the first script, Orders at 1:1 and 'Orders' at 2:2 share one edge, counted once as code and
// once as string. Employees in the comment is filtered out, so its edge starts at 2:10 and not at
// 1:11.
TEST(ScriptEdges, SumPairsInOrderOfTheirFirstReference) {
  static const ObjectIndex index(kObjects);
  const ScriptReferences first = findReferences(index, kGetOrders, "Orders -- Employees\n'Orders' Employees");
  // Object 6 is Hr~Table~Employees, so its second word names itself. A self reference does make an
  // edge, from 6 to 6.
  const ScriptReferences second = findReferences(index, 6, "GetOrders Employees");
  std::vector<Edge> edges;
  const ContextSet contexts = ContextSet{}.with(Context::code).with(Context::string);
  // Each call looks up pairs in a table of its own and appends to the vector. Pairs are therefore
  // merged within one call but not across calls, and a script's references have to be passed
  // together.
  appendScriptEdges(first.references, contexts, edges);
  appendScriptEdges(second.references, contexts, edges);
  ASSERT_EQ(edges.size(), 4u);
  // Formats an edge as from>to, its four counts and the place of its first reference. Counts are
  // indexed by the Context value: code is slot 0 and string slot 2.
  const auto edge = [&](std::size_t i) {
    const Edge& e = edges[i];
    return std::to_string(e.from) + ">" + std::to_string(e.to) + " " + std::to_string(e.counts[0]) + "," +
           std::to_string(e.counts[1]) + "," + std::to_string(e.counts[2]) + "," +
           std::to_string(e.counts[3]) + " @" + std::to_string(e.firstLine) + ":" +
           std::to_string(e.firstColumn);
  };
  EXPECT_EQ(edge(0), "1>0 1,0,1,0 @1:1");
  EXPECT_EQ(edge(1), "1>6 1,0,0,0 @2:10");
  EXPECT_EQ(edge(2), "6>1 1,0,0,0 @1:1");
  EXPECT_EQ(edge(3), "6>6 1,0,0,0 @1:11");
}

// Pairs come out by their first reference even when a later-numbered target is met first, and the
// targets of one reference in ascending order.
TEST(ScriptEdges, FollowTheFirstReferenceNotTheTargetNumber) {
  // The context stays at its default, which is counted in slot 0, the one printed below.
  const auto at = [](std::uint32_t line, ObjectList to) {
    Reference reference;
    reference.from = 1;
    reference.line = line;
    reference.to = std::move(to);
    return reference;
  };
  const std::vector<Reference> references = {at(1, {9}), at(2, {4, 7}), at(3, {9}), at(4, {2}), at(5, {4})};
  // An edge left by an earlier script. New edges are numbered from the vector's current size, here
  // 1, so this one must come out unchanged.
  std::vector<Edge> edges = {Edge{0, 3, {1, 0, 0, 0}, 1, 1}};
  appendScriptEdges(references, ContextSet::all(), edges);
  std::vector<std::string> pairs;
  for (const Edge& e : edges)
    pairs.push_back(std::to_string(e.from) + ">" + std::to_string(e.to) + " x" + std::to_string(e.counts[0]) +
                    " @" + std::to_string(e.firstLine));
  EXPECT_EQ(pairs,
            (std::vector<std::string>{"0>3 x1 @1", "1>9 x2 @1", "1>4 x2 @2", "1>7 x1 @2", "1>2 x1 @4"}));
}

// A script naming its own object by a name that also fits another (a role and a schema alike) depends
// on nothing by it; a name that fits two others is an edge to each.
TEST(ScriptEdges, SelfReferencesMakeNoEdgeToTheOtherTargets) {
  // With self set, target 3 is skipped and only the edge from 2 to 2 is made. The tally reads the
  // self flag and not the resolution, so ambiguity alone drops nothing.
  Reference own;
  own.from = 2;
  own.to = {2, 3};
  own.resolution = Resolution::ambiguous;
  own.self = true;
  Reference other;
  other.from = 2;
  other.to = {3, 4};
  other.resolution = Resolution::ambiguous;
  other.line = 2;
  std::vector<Edge> edges;
  appendScriptEdges(std::vector<Reference>{own, other}, ContextSet::all(), edges);
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(edges[0].to, 2u);
  EXPECT_EQ(edges[1].to, 3u);
  EXPECT_EQ(edges[1].firstLine, 2u);
  EXPECT_EQ(edges[2].to, 4u);
}

// Hashes the text in a single add, as the yardstick for hashes built up piece by piece or folded
// on the way.
std::uint64_t hashOf(std::string_view text) {
  NameHash hash;
  hash.add(text);
  return hash.value();
}

// Pieces of every length around the 8-byte words, where the hash changes how it loads them.
TEST(NameHash, ADottedNameHashesAsItsPartsJoined) {
  // 21 letters are enough: the name starts at offset 3 at most and is at most 17 long, so it ends
  // by letter 20.
  const std::string letters = "abcdefghijklmnopqrstu";
  // 0 to 17 covers empty pieces and lengths just below, at and above both 8 and 16.
  for (std::size_t left = 0; left <= 17; ++left) {
    for (std::size_t right = 0; right <= 17; ++right) {
      const std::string schema = letters.substr(0, left);
      // The start shifts with left, so schema and name usually begin with different letters. With
      // left 3 and right 2 the pieces are abc and de, and their hash must equal that of abc.de.
      const std::string name = letters.substr(left % 4, right);
      NameHash composed;
      composed.add(schema);
      composed.addDot();
      composed.add(name);
      EXPECT_EQ(composed.value(), hashOf(schema + "." + name)) << schema << "." << name;
      // Guards against a hash that ignores the length or the last bytes, which the equality above
      // could not reveal.
      EXPECT_NE(hashOf(schema), hashOf(schema + "x")) << schema;
    }
  }
}

TEST(NameHash, FoldsPlainAsciiAsTheIndexHashesItsFoldedText) {
  for (const std::string_view word :
       {"a", "Ab", "ABC", "Orders", "OrderLines", "Z_Y@X#W$V0123456789", "__"}) {
    NameHash direct;
    // Folding while hashing must give the hash of text folded beforehand, or a name in a script
    // would miss its index entry.
    ASSERT_TRUE(direct.addFoldedAscii(word));
    std::string folded;
    appendFolded(folded, word);
    EXPECT_EQ(direct.value(), hashOf(folded)) << word;
  }
  // A letter beyond ASCII or a dot must be refused wherever it stands, including after the first
  // eight bytes, where a check of the first word alone would let it through.
  for (const std::string_view refused :
       {"\xc3\x84rger", "Sales.Orders", "LongerThanEight\xc3\xa9", "LongerThan8."}) {
    // A fresh hash for each word keeps a refused one from influencing the next.
    NameHash hash;
    EXPECT_FALSE(hash.addFoldedAscii(refused)) << refused;
  }
}

TEST(References, FindLongNamesInAnyCaseAndSpelling) {
  const IndexedObject objects[] = {
      {"Sales~Table~Sales.CustomerOrderLines", "Sales", "Table", "Sales.CustomerOrderLines"},
      {"Sales~View~Abcdefgh", "Sales", "View", "Abcdefgh"},
  };
  // Object 1 is the scanning script's own, so ABCDEFGH is found as a self reference. The
  // seven-letter abcdefg must not match the eight-letter name.
  const ObjectIndex index(objects);
  const ScriptReferences found = findReferences(
      index, 1, "SELECT * FROM SALES.customerorderlines, [sales].[CUSTOMERORDERLINES], ABCDEFGH, abcdefg;");
  std::vector<std::string> texts;
  // at(0) throws when a reference has no target, so an unresolved name fails the test instead of
  // reading past the list.
  for (const Reference& r : found.references) texts.push_back(r.text + " -> " + std::to_string(r.to.at(0)));
  EXPECT_EQ(texts, (std::vector<std::string>{"SALES.customerorderlines -> 0",
                                             "[sales].[CUSTOMERORDERLINES] -> 0", "ABCDEFGH -> 1"}));
}

// The index folds each catalogued name once, ASCII ones by a shorter path than the rest: both kinds, and
// a dotted name with letters beyond ASCII, are found in any letter case.
TEST(References, FindNamesBeyondAsciiInAnyCase) {
  // The literals are broken after an escape when the next letter is a hex digit, such as e or b,
  // because \x takes in all hex digits that follow it.
  const IndexedObject objects[] = {
      {"Db~Table~Plain", "Db", "Table", "Plain"},
      {"Db~Table~Gr\xc3\xb6\xc3\x9f"
       "e",
       "Db", "Table",
       "Gr\xc3\xb6\xc3\x9f"
       "e"},  // Größe
      {"Db~Table~\xc3\x84rger.\xc3\x9c"
       "bersicht",
       "Db", "Table",
       "\xc3\x84rger.\xc3\x9c"
       "bersicht"},
  };
  const ObjectIndex index(objects);
  // PLAIN, GRÖßE, [ärger].[ÜBERSICHT], and grösse, which simple folding does not make Größe.
  const ScriptReferences found = findReferences(index, 0,
                                                "SELECT * FROM PLAIN, GR\xc3\x96\xc3\x9f"
                                                "E, [\xc3\xa4rger].[\xc3\x9c"
                                                "BERSICHT], gr\xc3\xb6sse;");
  std::vector<std::string> texts;
  for (const Reference& r : found.references) texts.push_back(r.text + " -> " + std::to_string(r.to.at(0)));
  // Texts come back in the script's own spelling and case, while the numbers show which catalogued
  // name each one met.
  EXPECT_EQ(texts, (std::vector<std::string>{"PLAIN -> 0",
                                             "GR\xc3\x96\xc3\x9f"
                                             "E -> 1",
                                             "[\xc3\xa4rger].[\xc3\x9c"
                                             "BERSICHT] -> 2"}));
}

// A tree larger than one stretch of the index's folding, its databases changing within stretches and not
// at their ends, names shared by several objects, dotted ones and empty ones: built in parts (run here in
// reverse order) or on one thread, the index finds each name's objects in ascending order and numbers the
// databases as they first come.
TEST(ObjectIndex, IsTheSameBuiltInPartsOrWhole) {
  std::vector<std::string> databases, names;
  // i / 700 gives eight databases, Db0 to Db7, the last one shorter than the others. Names repeat
  // after 3000 objects: 1 and 3001 are both NAME1, so its expected list is {1, 3001}.
  for (std::size_t i = 0; i < 5000; ++i) {
    databases.push_back("Db" + std::to_string(i / 700));
    // Tested before the multiples of 7, so object 70 has an empty name and not a dotted one.
    if (i % 10 == 0) {
      names.emplace_back();
    } else if (i % 7 == 0) {
      names.push_back("Schema" + std::to_string(i % 3) + ".Name" + std::to_string(i));
    } else {
      names.push_back("NAME" + std::to_string(i % 3000));
    }
  }
  std::vector<IndexedObject> objects;
  std::map<std::string, std::vector<std::uint32_t>> expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    objects.push_back({names[i], databases[i], "Table", names[i]});
    std::string folded;
    appendFolded(folded, names[i]);
    // Lists are keyed by folded name, the form in which named() is asked below, and ascend because
    // i does. Empty names are left out of the expectation.
    if (!names[i].empty()) expected[folded].push_back(static_cast<std::uint32_t>(i));
  }
  // i-- > 0 visits count - 1 down to 0 without wrapping the unsigned counter, and count 0 runs
  // nothing. A part that relied on an earlier one being finished would fail here.
  const work::RunParts backwards = [](std::size_t count, const std::function<void(std::size_t)>& part) {
    for (std::size_t i = count; i-- > 0;) part(i);
  };
  for (const ObjectIndex& index : {ObjectIndex(objects), ObjectIndex(objects, backwards)}) {
    for (const auto& [name, found] : expected) {
      const std::span<const std::uint32_t> named = index.named(name);
      EXPECT_EQ(std::vector<std::uint32_t>(named.begin(), named.end()), found) << name;
    }
    // i % 3000 ends at 2999, so no object bears this name.
    EXPECT_TRUE(index.named("name3000").empty());
    // Databases first appear in the order Db0, Db1 and so on, so the number equals i / 700. The
    // step of 97 samples objects inside each database rather than just at the borders.
    for (std::size_t i = 0; i < objects.size(); i += 97) EXPECT_EQ(index.databaseOf(i), i / 700) << i;
    EXPECT_EQ(index.findDatabase("db7"), 7u);
    // schema2 is the part before a dot in some names, while name1 is a whole name without one.
    EXPECT_TRUE(index.isSchema("schema2"));
    EXPECT_FALSE(index.isSchema("name1"));
  }
}

}  // namespace
}  // namespace deps

namespace deps {
namespace {

// Pieces of scripts whose state runs across any place a split may fall: dynamic SQL assigned in one
// part and executed in another, or never; comments and strings over many lines; chains with blanks
// around their dots; a byte order mark; unterminated constructs and malformed bytes at the end.
std::string splitScript(std::mt19937& random) {
  static const char* const kPieces[] = {
      "SELECT * FROM dbo.Orders o JOIN [Hr].[dbo].[Orders] h ON o.Id = h.Id;\r\n",
      "DECLARE @sql nvarchar(max) = N'SELECT 1 FROM ' + N'Orders';\n",
      "SET @sql += 'JOIN Employees';\n",
      "EXEC(@sql);\n",
      "EXEC sp_executesql @sql;\n",
      "SET @other = 'GetOrders';\n",
      "EXECUTE (N'SELECT * FROM Sales . Customer');\n",
      "/* Orders\n /* nested GetOrders */\n Employees */\n",
      "-- Staff and Orders\r",
      "PRINT 'it''s Orders\nand Employees';\n",
      "Sales..Orders, Staff.Staff, Orders.Id\n",
      "#Orders @Orders OrdersArchive\n",
      "\xC3\x84rger \xFF Orders\n",
  };
  // One of these closes the script: nothing, an open string, comment or bracket, or a name
  // followed by the first byte of a broken character.
  static const char* const kEnds[] = {"", "'Orders", "/* Orders", "[Orders", "Orders\xC3"};
  // About one script in four begins with a byte order mark.
  std::string text = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
  for (int i = std::uniform_int_distribution<int>(1, 40)(random); i > 0; --i)
    text += kPieces[random() % std::size(kPieces)];
  return text + kEnds[random() % std::size(kEnds)];
}

TEST(References, AreTheSameWhenALongTextIsScannedInParts) {
  static const ObjectIndex index(kObjects);
  // The engine's sequence is fixed by the C++ standard, but that of uniform_int_distribution is
  // not, so scripts may differ between standard libraries. The failure messages print the text for
  // that reason.
  std::mt19937 random(5);
  // The part size of 0 is a placeholder that is set for each run in the loop below.
  const TextSplit inOrder = {[](std::size_t count, const std::function<void(std::size_t)>& part) {
                               for (std::size_t i = 0; i < count; ++i) part(i);
                             },
                             0};
  // Running the last part first shows that a part does not need the results of the parts before
  // it.
  const TextSplit backwards = {[](std::size_t count, const std::function<void(std::size_t)>& part) {
                                 for (std::size_t i = count; i-- > 0;) part(i);
                               },
                               0};
  for (int round = 0; round < 300; ++round) {
    const std::string text = splitScript(random);
    // Scanned without a split argument, this is the result that each division into parts has to
    // reproduce.
    const ScriptReferences whole = findReferences(index, kGetOrders, text);
    std::vector<std::string> expected;
    for (const Reference& r : whole.references) expected.push_back(describe(r));
    // Sizes of 1 and 7 bytes offer splits inside names, doubled quotes, \r\n and multi-byte
    // characters; 40 and 200 put them between and within statements.
    for (const std::size_t partBytes : {1, 7, 40, 200}) {
      // Taken by value, so setting the part size leaves the two originals as they are.
      for (TextSplit split : {inOrder, backwards}) {
        split.partBytes = partBytes;
        const ScriptReferences parts = findReferences(index, kGetOrders, text, ReferenceTexts::kept, split);
        std::vector<std::string> found;
        for (const Reference& r : parts.references) found.push_back(describe(r));
        ASSERT_EQ(found, expected) << "parts of " << partBytes << " bytes of\n" << text;
        // For warnings only the number is compared, whereas the first malformed place is compared
        // by line and column.
        ASSERT_EQ(parts.warnings.size(), whole.warnings.size()) << text;
        ASSERT_EQ(parts.firstMalformed.has_value(), whole.firstMalformed.has_value()) << text;
        if (whole.firstMalformed) {
          EXPECT_EQ(parts.firstMalformed->line, whole.firstMalformed->line);
          EXPECT_EQ(parts.firstMalformed->column, whole.firstMalformed->column);
        }
      }
    }
  }
}

}  // namespace
}  // namespace deps

namespace deps {
namespace {

// Up to two objects are held in place and more on the heap: copies and moves keep every object, and a
// moved-from list is empty, whichever side of that line the lists stand on.
TEST(ObjectList, KeepsItsObjectsThroughCopiesAndMovesOfAnySize) {
  // Sizes 0 to 5 lie on both sides of the two objects held in place, so the same steps run for
  // each kind of storage.
  for (std::size_t size = 0; size <= 5; ++size) {
    std::vector<std::size_t> objects;
    ObjectList list;
    for (std::size_t i = 0; i < size; ++i) {
      objects.push_back(10 * i + 3);
      list.push_back(10 * i + 3);
    }
    const auto holds = [&](const ObjectList& l) {
      // The form with four iterators compares lengths too, so a list that is too short or too long
      // fails.
      return std::equal(l.begin(), l.end(), objects.begin(), objects.end());
    };
    ASSERT_TRUE(holds(list)) << size;
    ObjectList copy = list;
    EXPECT_TRUE(holds(copy) && copy == list) << size;
    ObjectList moved = std::move(copy);
    EXPECT_TRUE(holds(moved) && copy.empty()) << size;
    // Starting with three objects makes the assignment replace heap storage with a list that may
    // be smaller, equal or larger.
    ObjectList assigned = {99, 100, 101};
    assigned = moved;
    EXPECT_TRUE(holds(assigned)) << size;
    assigned = ObjectList{7};
    EXPECT_EQ(assigned, (ObjectList{7})) << size;
    // The target still holds size objects here, so this moves a one-object list over lists of each
    // kind.
    moved = std::move(assigned);
    EXPECT_EQ(moved, (ObjectList{7})) << size;
    EXPECT_TRUE(assigned.empty()) << size;
    // For an empty list size - 1 would wrap around to the largest value.
    if (size > 0) {
      EXPECT_EQ(list.at(size - 1), objects.back());
    }
    // One past the end must throw at each size, which for the empty list means at(0).
    EXPECT_THROW(static_cast<void>(list.at(size)), std::out_of_range);
  }
}

}  // namespace
}  // namespace deps
