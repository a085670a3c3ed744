// Markdown pieces: names escaped so that they render as written, tables and cut lists byte for byte.
#include "deps/output/markdown_writer.h"

#include <gtest/gtest.h>

#include <utility>

namespace deps {
namespace {

TEST(MarkdownText, EscapesWhatMarkdownAndHtmlWouldRead) {
  // The pairs hold input and expected text. "a&amp;b" shows that an entity already in the input is
  // escaped again, so that it renders as typed, and "12 x-y" that digits without a dot or
  // parenthesis, and a dash further in, stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"dbo.Orders", "dbo.Orders"},
      {"Sales~Table~Orders", "Sales\\~Table\\~Orders"},
      {"a|b", "a\\|b"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"a&amp;b", "a&amp;amp;b"},
      {"`x`*y*_z_[l](u)", "\\`x\\`\\*y\\*\\_z\\_\\[l\\](u)"},
      {"back\\slash", "back\\\\slash"},
      {"# h", "\\# h"},
      {"- item", "\\- item"},
      {"+x", "\\+x"},
      {"12. x", "12\\. x"},
      {"3) y", "3\\) y"},
      {"12 x-y", "12 x-y"},
      {"a\nb\tc\r", "a b c "},
      {"\x01\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(markdownText(text), escaped) << text;
}

TEST(HtmlText, EscapesWhatHtmlWouldRead) {
  EXPECT_EQ(htmlText("<b>\"x\" & y</b>"), "&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;");
  // List markers and Markdown punctuation pass unchanged in HTML; only the line end turns into a
  // blank.
  EXPECT_EQ(htmlText("- 1. *_`|\n"), "- 1. *_`| ");
}

TEST(MarkdownTable, WritesHeaderDelimiterAndEscapedRows) {
  StringSink sink;
  writeMarkdownTable({"group", "count"}, {{"objects added", "3"}, {"a|b", "1"}}, sink);
  // The delimiter row has one group of dashes per header cell, and the bar inside a cell is
  // escaped so that it opens no third column.
  EXPECT_EQ(sink.text,
            "| group | count |\n"
            "|---|---|\n"
            "| objects added | 3 |\n"
            "| a\\|b | 1 |\n");
}

TEST(MarkdownDetails, CutsLongListsWithACount) {
  const std::vector<std::string> items = {"a", "b|c", "d", "e", "f"};
  struct Case {
    std::vector<std::string> items;
    std::size_t limit;
    std::string expected;
  };
  // Five items against a limit of 3 leave "and 2 more"; a limit equal to the count leaves no such
  // line; a limit of 0 gives the count without bullets; an empty list gives neither bullets nor
  // count.
  const Case cases[] = {
      {items, 3,
       "<details>\n<summary>Edges &lt;added&gt;</summary>\n\n- a\n- b\\|c\n- d\n\nand 2 "
       "more\n\n</details>\n"},
      {items, 5,
       "<details>\n<summary>Edges &lt;added&gt;</summary>\n\n- a\n- b\\|c\n- d\n- e\n- f\n\n</details>\n"},
      {items, 0, "<details>\n<summary>Edges &lt;added&gt;</summary>\n\nand 5 more\n\n</details>\n"},
      {{}, 3, "<details>\n<summary>Edges &lt;added&gt;</summary>\n\n</details>\n"},
  };
  for (const Case& c : cases) {
    StringSink sink;
    writeMarkdownDetails("Edges <added>", c.items, c.limit, sink);
    EXPECT_EQ(sink.text, c.expected) << c.limit;
  }
}

}  // namespace
}  // namespace deps
