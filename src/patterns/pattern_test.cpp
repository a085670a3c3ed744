/*
 * Checks the pattern facility from the outside: tables of pattern, subject and expected text are
 * compiled and run through the matchers that allVariants() lists, and the results are compared as
 * strings. A search is wrapped in outcome() and describe(), so a match, a miss and a decoding
 * failure all come out as one comparable text. One group of tests pins down which match is chosen
 * and what its captures are, another the exact wording and place of compile faults, and a third
 * which bytes a search may decode. That last group depends on whether a literal prefilter is in
 * use, so it picks its variants instead of running them all on every pattern.
 */
#include "patterns/pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "failure.h"
#include "patterns/testing/matcher_variants.h"

namespace patterns {
namespace {

using testing_support::allVariants;
using testing_support::describe;
using testing_support::outcome;

// One row of a table. In expected, the number is the byte offset of the match, the first braces
// hold the whole match and each later item is one group in order, with a dash for a group that
// took no part: "0:{x}-{x}" is a match at 0 whose group 1 is unset and whose group 2 took x.
struct MatchCase {
  std::string pattern;
  // A std::string and not a C string, because a subject may hold a zero byte; such a row must give
  // the length itself, as in std::string("a\0", 2).
  std::string subject;
  std::string expected;  // see describe()
  // Rows that leave this out are case-insensitive. A row that tests case sensitivity or an inline
  // (?i) has to pass "" explicitly, or the flag would hide what it checks.
  std::string flags = "i";
};

// Compiles the row once and runs that same program through every variant, so a difference between
// two variants comes from the matcher and not from compilation.
void expectEveryVariant(const MatchCase& c) {
  // PrintToString escapes control and non-ASCII bytes, which keeps rows with line feeds, zero
  // bytes or broken UTF-8 readable in a failure report.
  SCOPED_TRACE("pattern " + testing::PrintToString(c.pattern) + " flags \"" + c.flags + "\" subject " +
               testing::PrintToString(c.subject));
  const Pattern pattern = compilePattern(c.pattern, c.flags);
  for (const auto& variant : allVariants()) {
    // The search runs inside a lambda so that outcome() can turn a raised decoding failure into
    // text. The subject is passed to describe() again because a match holds only offsets into it.
    EXPECT_EQ(outcome([&] { return describe(variant.search(pattern, c.subject), c.subject); }), c.expected)
        << variant.name;
  }
}

TEST(FindFirst, TakesTheLeftmostMatchAndTheWayABacktrackerFindsFirst) {
  // Offsets count bytes, not characters: in the [^k] row the Kelvin sign takes three bytes and K
  // and k one each, so x is found at 5. In the \bt\b row the two-byte letter before the first t is
  // a word character, so only the t at 4 stands alone. A \b after % needs a word character next,
  // which is why "Total%" fails and "Total%x" matches. C++ reads as a possessive C+, so it takes
  // just the C. [ab]{1,2}+b fails on "ab" because the run keeps both letters and leaves no b.
  const MatchCase cases[] = {
      {"", "", "0:{}"},
      {"", "abc", "0:{}"},
      {"a", "", "no match"},
      {"abc", "xxabcx", "2:{abc}"},
      {"a", "aa", "0:{a}"},
      {"b|ab", "ab", "0:{ab}"},
      // Not the longest: the left branch wins.
      {"(a|ab)", "ab", "0:{a}{a}"},
      {"(a|ab)(c|bcd)(d*)", "abcd", "0:{abcd}{a}{bcd}{}"},
      {"a+", "aaa", "0:{aaa}"},
      {"a+?", "aaa", "0:{a}"},
      {"a*?b", "aab", "0:{aab}"},
      {"(a+?)(a*)", "aaa", "0:{aaa}{a}{aa}"},
      {"a??a", "a", "0:{a}"},
      {"(a?)a", "a", "0:{a}{}"},
      // The captures of the last iteration; a group that took no part.
      {"(a|b)*", "abb", "0:{abb}{b}"},
      {"(?:(a)|b)*", "ab", "0:{ab}{a}"},
      {"(a)|b", "b", "0:{b}-"},
      {"(dbo\\.)?(x)", "x", "0:{x}-{x}"},
      {"(a)(b)?", "ac", "0:{a}{a}-"},
      // An iteration of an unbounded repetition that takes nothing is not taken; a required one may be empty.
      {"(a*)*b", "b", "0:{b}-"},
      {"(a*)+b", "b", "0:{b}{}"},
      {"(a*)*b", "aab", "0:{aab}{aa}"},
      {"(a|)*x", "aax", "0:{aax}{a}"},
      {"(a?){2}b", "ab", "0:{ab}{}"},
      // Counted repetition; a brace that opens no quantifier is a literal.
      {"a{2}", "aaa", "0:{aa}"},
      {"a{2,}", "aaaa", "0:{aaaa}"},
      {"a{1,2}?", "aa", "0:{a}"},
      {"(a){0,2}a", "aaa", "0:{aaa}{a}"},
      {"a{0}b", "ab", "1:{b}"},
      {"a{,2}", "a{,2}", "0:{a{,2}}"},
      {"x{", "x{", "0:{x{}"},
      {"{}", "{}", "0:{{}}"},
      {"a{1,x}", "a{1,x}", "0:{a{1,x}}"},
      // Case: every literal and class in its case-equivalence class.
      {"abc", "xxABCx", "2:{ABC}"},
      {"abc", "xxABCx", "no match", ""},
      {"k", "\xE2\x84\xAA", "0:{\xE2\x84\xAA}"},
      {"\xE2\x84\xAA", "xK", "1:{K}"},
      {"K", "\xE2\x84\xAA", "no match", ""},
      {"s", "\xC5\xBF", "0:{\xC5\xBF}"},
      {"[r-t]", "\xC5\xBF", "0:{\xC5\xBF}"},
      {"[^k]", "\xE2\x84\xAAKkx", "5:{x}"},
      {"\xC3\x9F", "ss", "no match"},
      // `.` is any character but CR and LF; it takes a whole character.
      {"A.B", "AxB", "0:{AxB}"},
      {"A.B", "A\nB", "no match"},
      {"A.B", "A\rB", "no match"},
      {"a.c",
       "a\xC3\xA9"
       "c",
       "0:{a\xC3\xA9"
       "c}"},
      {".", "\xE2\x84\xAA", "0:{\xE2\x84\xAA}"},
      // Classes and their escapes.
      {"[a-c]+", "xcabz", "1:{cab}"},
      {"[^a-c]", "abd", "2:{d}"},
      {"[]a]+", "x]a", "1:{]a}"},
      {"[a-]+", "x-a", "1:{-a}"},
      {"[\\d.]+", "x4.2", "1:{4.2}"},
      {"[\\]\\\\]+", "a]\\", "1:{]\\}"},
      {"[a\\-z]+", "b-az", "1:{-az}"},
      {"[\\w-]+", "+a-b_", "1:{a-b_}"},
      {"[a-\\d]+", "x-a5", "1:{-a5}"},
      {"[\\x{41}-\\x{43}]+", "xbCa", "1:{bCa}"},
      {"[\\b]", "a\b", "1:{\b}"},
      {"[^\\s]+", " ab ", "1:{ab}"},
      {"\\w+", "  foo_1 ", "2:{foo_1}"},
      {"\\W", "ab-", "2:{-}"},
      {"\\d+", "x042", "1:{042}"},
      {"\\D", "12a", "2:{a}"},
      {"\\s", "a\tb", "1:{\t}"},
      {"\\S+", "  ab ", "2:{ab}"},
      // Escapes.
      {"\\t\\x41\\x{42}", "\tab", "0:{\tab}"},
      {"\\x{212A}", "k", "0:{k}"},
      {"\\.", "a.b", "1:{.}"},
      {"\\\\", "a\\b", "1:{\\}"},
      {"a\\-b\\%\\ c", "a-b% c", "0:{a-b% c}"},
      {"\\0", std::string("a\0", 2), std::string("1:{\0}", 5)},
      {"\\e\\f\\v\\r\\n", "\x1B\f\v\r\n", "0:{\x1B\f\v\r\n}"},
      // Anchors.
      {"^a", "ba", "no match"},
      {"^a", "ab", "0:{a}"},
      {"a$", "a\n", "0:{a}"},
      {"a$", "a\nb", "no match"},
      {"a\\z", "a\n", "no match"},
      {"a\\Z", "a\n", "0:{a}"},
      {"\\Aa", "aa", "0:{a}"},
      // Word boundaries, at the edges and between characters.
      {"\\bOrders\\b", "FROM dbo.ORDERS o", "9:{ORDERS}"},
      {"\\bOrders\\b", "[Orders]", "1:{Orders}"},
      {"\\bOrders\\b", "OrdersArchive", "no match"},
      {"\\bOrders\\b", "GetOrders", "no match"},
      {"\\bOrders\\b", "x dbo.Orders", "6:{Orders}"},
      {"\\ba\\b", "a", "0:{a}"},
      {"\\bTotal%\\b", "Total%", "no match"},
      {"\\bTotal%\\b", "Total%x", "0:{Total%}"},
      {"\\bTotal%\\b", "Total% Total%y", "7:{Total%}"},
      {"\\b\\b", "", "no match"},
      {"\\b\\b", " - x", "3:{}"},
      {"\\b\\b", " - ", "no match"},
      {"\\bOrder(s)\\b", "Orders", "0:{Orders}{s}"},
      {"\\bOrder(s)\\b", "Order", "no match"},
      {"\\bA.B\\b", "AxB", "0:{AxB}"},
      {"\\bA.B\\b", "A\nB", "no match"},
      {"\\B", "ab", "1:{}"},
      {"\\B", "", "0:{}"},
      {"\\bk\\b", "-\xE2\x84\xAA-", "1:{\xE2\x84\xAA}"},
      {"\\bt\\b", "\xC3\xA9t t", "4:{t}"},
      {"\\bhr.x\\b", "Xhr.x hr\xC3\xA9x", "6:{hr\xC3\xA9x}"},
      // Inline flags last to the end of their group.
      {"(?i)abc", "ABC", "0:{ABC}", ""},
      {"a(?i)b|c", "C", "0:{C}", ""},
      {"(?:a(?i)b)|c", "C", "no match", ""},
      {"(?i:a)b", "AB", "no match", ""},
      {"(?i:a)b", "Ab", "0:{Ab}", ""},
      {"(?-i)a", "A", "no match"},
      // Possessive repetition of one character item takes the longest run and gives nothing back.
      {"\\bC++\\b", "a C++ b", "2:{C}"},
      {"a++a", "aaa", "no match"},
      {"a*+b", "aab", "0:{aab}"},
      {"[ab]{1,2}+b", "abb", "0:{abb}"},
      {"[ab]{1,2}+b", "ab", "no match"},
      {"k?+K", "kK", "0:{kK}"},
      {"k?+K", "K", "no match"},
      {".*+x", "abx", "no match"},
      // Overlapping occurrences of a literal beginning.
      {"\\baab\\b", "aaab aab", "5:{aab}"},
      {"aa(b)", "aaab", "1:{aab}{b}"},
  };
  // EXPECT_EQ does not stop the loop, so one run reports every failing row, each labelled by its
  // own trace.
  for (const MatchCase& c : cases) expectEveryVariant(c);
}

TEST(FindFirst, ReadsTheScriptPathPattern) {
  // The leading .* is greedy, so group 1 starts at the last word boundary from which the rest
  // still matches: "My-Db" yields "Db", and a deeper path yields the folder two backslashes from
  // the end. The optional dbo. is tried first and given up if the rest then fails:
  // "dbo.Orders.sql" has too few dots left after dbo., so group 4 takes "dbo" and group 5
  // "Orders". Group 4 is greedy too, so in "dbo.Orders.Table.sql.old.sql" it runs up to the last
  // dot that still leaves a type and ".sql".
  const std::string scriptPath = ".*\\b(.+)\\\\(.+)\\\\(dbo\\.)?(.+)\\.(.+)\\.sql";
  // path, then database, objectType, objectName (captures 1, 5, 4) or "" for no match
  const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
      {"C:\\work\\Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql", "Sales", "StoredProcedure",
       "GetOrders"},
      {"Sales\\Tables\\dbo.Orders.Table.sql", "Sales", "Table", "Orders"},
      {"Sales\\Tables\\Orders.Table.sql", "Sales", "Table", "Orders"},
      {"Sales\\Tables\\DBO.Orders.Table.SQL", "Sales", "Table", "Orders"},
      {"Sales\\Tables\\hr.Employees.Table.sql", "Sales", "Table", "hr.Employees"},
      {"Sales\\Tables\\dbo.Order.Details.Table.sql", "Sales", "Table", "Order.Details"},
      {"C:\\work\\My-Db\\Tables\\dbo.Orders.Table.sql", "Db", "Table", "Orders"},
      {"C:\\work\\My Db\\Tables\\dbo.Orders.Table.sql", "Db", "Table", "Orders"},
      {"C:\\work\\Sales_2\\Tables\\dbo.Orders.Table.sql", "Sales_2", "Table", "Orders"},
      {"C:\\a\\Sales\\Tables\\x\\dbo.Orders.Table.sql", "Tables", "Table", "Orders"},
      {"Sales\\Tables\\dbo.Orders.Table.sql.bak", "Sales", "Table", "Orders"},
      {"C:\\work\\Sales\\Tables\\dbo.Orders.Table.sqlx", "Sales", "Table", "Orders"},
      {"Sales\\Tables\\dbo.Orders.Table.sql.old.sql", "Sales", "old", "Orders.Table.sql"},
      {"Sales\\Tables\\dbo.Orders.sql", "Sales", "Orders", "dbo"},
      {"Sales\\Tables\\dbo.sql.sql", "Sales", "sql", "dbo"},
      {"Sales\\Tables\\dbo..Table.sql", "Sales", "Table", "dbo."},
      {"Sales\\Tables\\dbo.Orders.Table.\xC5\xBFql", "Sales", "Table", "Orders"},
      {"Tables\\dbo.Orders.Table.sql", "", "", ""},
      {"dbo.Orders.Table.sql", "", "", ""},
      {"Sales\\Tables\\readme.txt", "", "", ""},
      {"Sales\\Ta.bles\\x.sql", "", "", ""},
  };
  // Compiled once for all paths and variants; a search only reads the pattern.
  const Pattern pattern = compilePattern(scriptPath, "i");
  for (const auto& [path, database, objectType, objectName] : cases) {
    for (const auto& variant : allVariants()) {
      SCOPED_TRACE(path + " " + variant.name);
      const auto match = variant.search(pattern, path);
      // An empty database in the row stands for "no match", so a row that expects a match must
      // name a database. ASSERT ends the whole test here, not just this row.
      ASSERT_EQ(match.has_value(), !database.empty());
      // Both sides may agree that there is no match, and then there are no captures to read.
      if (!match) continue;
      // Groups are numbered by opening parenthesis, so the optional (dbo\.) counts as group 3 even
      // when it takes no part, and the object name stays at 4. Groups 2 and 3 are not compared.
      EXPECT_EQ(match->capture(path, 1), database);
      EXPECT_EQ(match->capture(path, 5), objectType);
      EXPECT_EQ(match->capture(path, 4), objectName);
    }
  }
}

TEST(CompilePattern, ReportsFaultsWithTheLocationLine) {
  std::string tooLong;
  // Each a{1000} is within the limit for a single quantifier, but 60 of them ask for 60000
  // character instructions, past the limit of 50000. It is the sum that must be refused.
  for (int i = 0; i < 60; ++i) tooLong += "a{1000}";
  std::string manyGroups;  // 1500 groups in some 18000 instructions
  // Each group needs ten character instructions and two to save its ends, so 1500 of them come to
  // 18000. That is well under 50000, so this text reaches the separate limit on groups.
  for (int i = 0; i < 1500; ++i) manyGroups += "(a{10})";
  // The text before the marker is what had been read when the fault was found, offending part
  // included. Of 300 opening parentheses 251 stand before it and 49 after, so 250 levels are
  // accepted and the next is refused. The nested {1000} row stops at the second quantifier, where
  // 1000 times 1000 is already too large, while the row of 60 repetitions is reported after its
  // whole text. The literal "a\xFF" is split from "b" because b is a hex digit and would be read
  // into the escape.
  const std::pair<std::string, std::string> cases[] = {
      {"Total)", "Unmatched ')'\nPattern with error: `Total)` <--HERE-- ``"},
      {"Total(", "no matching ')'\nPattern with error: `Total(` <--HERE-- ``"},
      {"\\bTotal)\\b", "Unmatched ')'\nPattern with error: `\\bTotal)` <--HERE-- `\\b`"},
      {"\\bTotal(\\b", "no matching ')'\nPattern with error: `\\bTotal(\\b` <--HERE-- ``"},
      {"a)b)", "Unmatched ')'\nPattern with error: `a)` <--HERE-- `b)`"},
      {std::string(300, '(') + "a" + std::string(300, ')'),
       "Groups nested too deeply\nPattern with error: `" + std::string(251, '(') + "` <--HERE-- `" +
           std::string(49, '(') + "a" + std::string(300, ')') + "`"},
      {"((a)", "no matching ')'\nPattern with error: `((a)` <--HERE-- ``"},
      {"*a", "Quantifier follows nothing\nPattern with error: `*` <--HERE-- `a`"},
      {"a|+", "Quantifier follows nothing\nPattern with error: `a|+` <--HERE-- ``"},
      {"(?:{2})", "Quantifier follows nothing\nPattern with error: `(?:{2}` <--HERE-- `)`"},
      {"a**", "Nested quantifiers\nPattern with error: `a**` <--HERE-- ``"},
      {"a{2}{3}", "Nested quantifiers\nPattern with error: `a{2}{` <--HERE-- `3}`"},
      {"(ab)++",
       "Possessive quantifiers are supported only after a single character, class or dot\n"
       "Pattern with error: `(ab)++` <--HERE-- ``"},
      {"a{3,2}b", "Can't do {n,m} with n > m\nPattern with error: `a{3,2}` <--HERE-- `b`"},
      {"a{1001}", "Quantifier in {,} bigger than 1000\nPattern with error: `a{1001}` <--HERE-- ``"},
      {"(?=a)",
       "Lookaround assertions are not supported: they cannot be matched in linear time\n"
       "Pattern with error: `(?=` <--HERE-- `a)`"},
      {"(?<!a)b",
       "Lookaround assertions are not supported: they cannot be matched in linear time\n"
       "Pattern with error: `(?<!` <--HERE-- `a)b`"},
      {"(a)\\1",
       "Backreferences are not supported: they cannot be matched in linear time\n"
       "Pattern with error: `(a)\\1` <--HERE-- ``"},
      {"(?x)", "Sequence (?x...) not recognized\nPattern with error: `(?x` <--HERE-- `)`"},
      {"\\q", "Unrecognized escape \\q\nPattern with error: `\\q` <--HERE-- ``"},
      {"[\\B]", "Unrecognized escape \\B in character class\nPattern with error: `[\\B` <--HERE-- `]`"},
      {"ab\\", "Trailing \\\nPattern with error: `ab\\` <--HERE-- ``"},
      {"[abc", "no matching ']'\nPattern with error: `[abc` <--HERE-- ``"},
      {"[z-a]", "Invalid [] range \"z-a\"\nPattern with error: `[z-a` <--HERE-- `]`"},
      {"\\x{110000}",
       "Code point in \\x{} is not a Unicode scalar value\nPattern with error: `\\x{110000}` <--HERE-- ``"},
      {"\\x{41", "Missing right brace on \\x{}\nPattern with error: `\\x{41` <--HERE-- ``"},
      {"a\xFF"
       "b",
       "Invalid UTF-8 sequence in pattern\nPattern with error: `a\xFF` <--HERE-- `b`"},
      {"(((a{1000}){1000}){1000})",
       "Pattern too large: its program would exceed 50000 instructions\n"
       "Pattern with error: `(((a{1000}){1000}` <--HERE-- `){1000})`"},
      {tooLong, "Pattern too large: its program would exceed 50000 instructions\nPattern with error: `" +
                    tooLong + "` <--HERE-- ``"},
      {manyGroups, "Pattern too large: too many groups for the size of its program\nPattern with error: `" +
                       manyGroups + "` <--HERE-- ``"},
  };
  for (const auto& [text, message] : cases) {
    // The trace outlives the try block, so it also labels a failure of a type that the handler
    // does not catch.
    SCOPED_TRACE(testing::PrintToString(text));
    try {
      compilePattern(text, "i");
      // Reached only when nothing was raised; without it a faulty pattern that compiles would pass
      // unnoticed.
      ADD_FAILURE() << "compiled";
    } catch (const sqlxref::PatternError& failure) {
      // The whole message is compared, line feed and location line included, so a change of
      // wording or of the place where a fault is noticed shows up here.
      EXPECT_EQ(failure.message(), message);
    }
  }
}

TEST(CompilePattern, RefusesUnknownFlags) {
  try {
    // The i is a known flag and the x is not, so the fault must name x. It lies in the flags and
    // not in the pattern, so the location line shows the whole pattern as read and nothing after
    // it.
    compilePattern("a", "ix");
    ADD_FAILURE() << "compiled";
  } catch (const sqlxref::PatternError& failure) {
    EXPECT_EQ(failure.message(), "Unknown pattern flag 'x'\nPattern with error: `a` <--HERE-- ``");
  }
}

TEST(CompilePattern, CountsGroupsByTheirOpeningParenthesis) {
  EXPECT_EQ(compilePattern("", "i").groupCount(), 0u);
  // Four groups: the outer one is 1, (a) is 2, (c) is 3 and (d) is 4. The (?:b) gets no number.
  EXPECT_EQ(compilePattern("((a)(?:b)(c))|(d)", "i").groupCount(), 4u);
  const std::string subject = "abc";
  // The temporary pattern is gone after this statement, but the result stays usable: it holds
  // offsets and points neither into the program nor into the subject.
  const auto match = findFirst(compilePattern("((a)(?:b)(c))|(d)", "i"), subject);
  ASSERT_TRUE(match);
  // Group 4 belongs to the branch that was not taken, yet it keeps its place in the result as a
  // dash.
  EXPECT_EQ(describe(match, subject), "0:{abc}{abc}{a}{c}-");
}

// Where a search decodes: only from a place where the literal beginning occurs, plus the character
// before it and the one after what was taken. Malformed bytes anywhere else pass unseen.
TEST(FindFirst, DecodesOnlyNearOccurrencesOfALiteralBeginning) {
  // The underscores and digits are word characters, so \b can hold only at the two ends of the
  // name.
  const std::string longName = "Customer_Order_Line_Item_History_Archive_2024";  // past 32 bytes
  // In the first row the malformed byte is at 2 and Orders at 17, so only the space at 16, the
  // name and the space after it are decoded. The index in a message is not the offset in the
  // subject: in "Orders\xFF" the bad byte is at 6 and the message says 1. In "Xhr\xFFx" the \b
  // before h fails, so no thread lives to read the bad byte. In "hr abc\nx\xFF" the dot stops at
  // the line feed, so the byte after x is never reached.
  const MatchCase cases[] = {
      {"\\bOrders\\b", "x \xFF far away\nand Orders here", "17:{Orders}"},
      {"\\bOrders\\b", "Caf\xE9 \xE0 la carte, Orders", "17:{Orders}"},
      {"\\bOrders\\b", "Orders \xFF", "0:{Orders}"},
      {"\\bOrders\\b", "\xFFOrders", "Invalid UTF-8 sequence (at index 1)"},
      {"\\bOrders\\b", "Caf\xE9Orders", "Invalid UTF-8 sequence (at index 1)"},
      {"\\bOrders\\b", "\x80Orders", "Not the end of the UTF sequence (at index 1)"},
      {"\\bOrders\\b", "abc\x80\x80\x80\x80Orders", "Not the end of the UTF sequence (at index 7)"},
      {"\\bOrders\\b", "a\x80Orders", "Invalid UTF-8 sequence (at index 1)"},
      {"\\bOrders\\b", "Orders\xFF", "Invalid UTF-8 sequence (at index 1)"},
      {"\\bOrders\\b", "Orders\xE2\x84", "Attempted to decode past the end of a string (at index 2)"},
      // No boundary before the occurrence: the character after it is never read.
      {"\\bOrders\\b", "xOrders\xFF", "no match"},
      {"\\bOrders\\b", "xOrders\xFF Orders", "9:{Orders}"},
      // The search ends at the first match: a malformed byte before a later occurrence is not reached.
      {"\\bOrders\\b", "Orders \xFFOrders", "0:{Orders}"},
      {"\\bk\\b", "\xFF\xE2\x84\xAA", "Invalid UTF-8 sequence (at index 1)"},
      {"\\bk\\b", "\xFF \xE2\x84\xAA\xFF", "Invalid UTF-8 sequence (at index 1)"},
      {"\\b" + longName + "\\b", "\xFF\xFF " + longName + " \xFF", "3:{" + longName + "}"},
      {"\\b" + longName + "\\b", "\xFF" + longName, "Invalid UTF-8 sequence (at index 1)"},
      // A thread open at a position decodes the character there.
      {"\\bhr.x\\b", "hr\xFFx", "Invalid UTF-8 sequence (at index 1)"},
      {"\\bhr.x\\b", "Xhr\xFFx", "no match"},
      {"\\bhr.x\\b", "hr\xC3\xA9x", "0:{hr\xC3\xA9x}"},
      {"\\bhr.*x\\b", "hr abc\nx\xFF", "no match"},
      {"\\bhr.*x\\b", "hr abc\xFFx", "Invalid UTF-8 sequence (at index 1)"},
      // Without a literal beginning the search decodes from the start.
      {".x", "\xFF ax", "Invalid UTF-8 sequence (at index 1)"},
      {"(a)b", "\xFF ab", "Invalid UTF-8 sequence (at index 1)"},
      {"\\b\\b", "\xFF a", "Invalid UTF-8 sequence (at index 1)"},
      {"\\b\\b", "a \xFF", "0:{}"},
      {".*\\b(.+)\\\\(.+)\\\\(dbo\\.)?(.+)\\.(.+)\\.sql",
       "Sales\\Tables\\dbo.Ord\xFF"
       "ers.Table.sql",
       "Invalid UTF-8 sequence (at index 1)"},
      {".*\\b(.+)\\\\(.+)\\\\(dbo\\.)?(.+)\\.(.+)\\.sql", "Sales\\Tables\\dbo.Orders.Table.sql\xC3",
       "Attempted to decode past the end of a string (at index 1)"},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE("pattern " + c.pattern + " subject " + testing::PrintToString(c.subject));
    const Pattern pattern = compilePattern(c.pattern, c.flags);
    // expectEveryVariant does not fit here: where a pattern has a prefilter, variants that search
    // without it may raise a failure that the others never meet.
    for (const auto& variant : allVariants()) {
      // The variants without a prefilter decode from the start whatever the pattern.
      if (pattern.program().prefilter != nullptr &&
          std::string_view(variant.name).find('+') == std::string_view::npos &&
          std::string_view(variant.name) != "findFirst") {
        // The choice rests on the variants' names: a '+' marks one that uses the prefilter, and
        // findFirst passes the pattern's own. Renaming a variant can therefore silently drop it
        // from this test. For a pattern without a prefilter nothing is skipped.
        continue;
      }
      EXPECT_EQ(outcome([&] { return describe(variant.search(pattern, c.subject), c.subject); }), c.expected)
          << variant.name;
    }
  }
}

TEST(FindFirst, WithoutThePrefilterDecodesFromTheStart) {
  const Pattern pattern = compilePattern("\\bOrders\\b", "i");
  // The malformed byte is at 0, a space at 1 and the name at 2.
  const std::string subject = "\xFF Orders";
  // The prefilter reports 2 as the first place, so the machine starts there. The \b looks back
  // only at the space at 1, and the byte at 0 is never decoded.
  EXPECT_EQ(describe(searchPikeVm(pattern.program(), subject, pattern.program().prefilter.get()), subject),
            "2:{Orders}");
  // With a null prefilter the machine starts at 0, and the \b there must look at the malformed
  // byte, so the same program on the same subject now fails.
  EXPECT_EQ(outcome([&] { return describe(searchPikeVm(pattern.program(), subject, nullptr), subject); }),
            "Invalid UTF-8 sequence (at index 1)");
  // The backtracker must fail with the same text as the VM when it too has no prefilter.
  EXPECT_EQ(outcome([&] { return describe(searchBitState(pattern.program(), subject, nullptr), subject); }),
            "Invalid UTF-8 sequence (at index 1)");
}

TEST(FindFirst, GivesTheSameAnswerOnLongSubjects) {
  // Long enough that findFirst takes the VM; the answer must not change with the matcher.
  std::string subject(5000, 'x');
  // The space is at 5000, the malformed byte at 5001, dbo at 5003 and Orders at 5007. The spaces
  // on both sides keep the bad byte from being the neighbour that a \b before dbo has to decode.
  subject += " \xFF dbo.Orders\n";
  // The subject is now 8014 bytes long. A run of 900 y up to the end does exist, so the last row
  // fails only because the search meets the byte at 5001 first.
  subject += std::string(3000, 'y');
  for (const auto& [pattern, expected] : std::vector<std::pair<std::string, std::string>>{
           {"\\bOrders\\b", "5007:{Orders}"},
           {"\\bdbo\\.(\\w+)", "5003:{dbo.Orders}{Orders}"},
           // No literal beginning: decoded from the start, so the malformed byte is met.
           {"[y]{900}$", "Invalid UTF-8 sequence (at index 1)"},
       }) {
    SCOPED_TRACE(pattern);
    const Pattern compiled = compilePattern(pattern, "i");
    // Here findFirst picks the matcher itself, from the program and the length of the subject.
    EXPECT_EQ(outcome([&] { return describe(findFirst(compiled, subject), subject); }), expected);
    EXPECT_EQ(outcome([&] {
                // The VM is called directly with the same prefilter that findFirst would hand
                // over. Passing none would make the first two rows fail at the malformed byte.
                return describe(searchPikeVm(compiled.program(), subject, compiled.program().prefilter.get()),
                                subject);
              }),
              expected);
  }
}

}  // namespace
}  // namespace patterns
