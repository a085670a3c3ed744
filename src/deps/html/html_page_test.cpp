/*
 * Builds pages from small PageData values, cuts the JSON out of the data element and reads it with
 * a parser of its own, so the checks are made on decoded values and not on the writer's spelling.
 * One fixture full of markup and malformed bytes serves several tests, which alter single fields
 * of it. Other tests cover the window around a mention, the evidence budget and what the fixed
 * template may contain. The window test also runs each line through pageReference first, to hold
 * both ways of cutting to the same result.
 */
#include "deps/html/html_page.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "deps/html/page_template.h"
#include "deps/html/script_json.h"
#include "deps/output/json_text.h"

namespace deps {
namespace {

// ---- A strict JSON reader, so that the tests see the data as a browser's JSON.parse does ----
struct Json;
using JsonArray = std::vector<Json>;
using JsonObject = std::map<std::string, Json>;
// Arrays and objects sit behind shared pointers because Json is still incomplete where the variant
// is declared. Copies of a Json therefore share their contents.
struct Json {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>,
               std::shared_ptr<JsonObject>>
      value;
  // Asking for the wrong kind of value throws from std::get, as a missing index or key does from
  // at(), so a departure from the schema fails the test at that spot.
  const JsonArray& array() const { return *std::get<std::shared_ptr<JsonArray>>(value); }
  const Json& operator[](std::size_t i) const { return array().at(i); }
  const Json& operator[](const std::string& key) const {
    return std::get<std::shared_ptr<JsonObject>>(value)->at(key);
  }
  const std::string& text() const { return std::get<std::string>(value); }
  double number() const { return std::get<double>(value); }
};

// A recursive descent parser: each reading method starts at at_ and leaves it just behind what it
// read. It holds only a view, so the text must outlive the reader.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}
  Json document() {
    Json value = read();
    blanks();
    // Data cut short or followed by stray text must not pass for a complete document.
    if (at_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("JSON at " + std::to_string(at_) + ": " + why);
  }
  void blanks() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
      ++at_;
  }
  // Moves on only when the whole word is there; otherwise at_ stays put and the caller can try
  // something else.
  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  Json read() {
    blanks();
    if (at_ >= text_.size()) fail("end of text");
    const char c = text_[at_];
    if (c == '[') return readArray();
    if (c == '{') return readObject();
    if (c == '"') return {readString()};
    if (take("true")) return {true};
    if (take("false")) return {false};
    if (take("null")) return {nullptr};
    // What is left must be a number. The run of characters that can occur in one is measured
    // first, and an empty run means there is no value here.
    std::size_t end = at_;
    while (end < text_.size() &&
           std::string_view("-+.eE0123456789").find(text_[end]) != std::string_view::npos)
      ++end;
    if (end == at_) fail("no value");
    const double number = std::stod(std::string(text_.substr(at_, end - at_)));
    at_ = end;
    return {number};
  }
  Json readArray() {
    auto array = std::make_shared<JsonArray>();
    ++at_;
    blanks();
    // The empty array is settled before the loop, which demands a value after each comma; that is
    // why [1,] is refused.
    if (take("]")) return {array};
    do array->push_back(read()), blanks();
    while (take(","));
    if (!take("]")) fail("] expected");
    return {array};
  }
  Json readObject() {
    auto object = std::make_shared<JsonObject>();
    ++at_;
    blanks();
    if (take("}")) return {object};
    do {
      blanks();
      std::string key = readString();
      blanks();
      // The key is read before the value, and a repeated key keeps its last value, as JSON.parse
      // does.
      if (!take(":")) fail(": expected");
      (*object)[key] = read();
      blanks();
    } while (take(","));
    if (!take("}")) fail("} expected");
    return {object};
  }
  unsigned hex4() {
    if (at_ + 4 > text_.size()) fail("short \\u escape");
    const unsigned value = static_cast<unsigned>(std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16));
    at_ += 4;
    return value;
  }
  // Encodes one code point in one to four bytes, the first byte's high bits giving the length.
  // U+2028 takes the third branch and becomes E2 80 A8.
  static void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18)), out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::string readString() {
    if (!take("\"")) fail("\" expected");
    std::string out;
    while (true) {
      if (at_ >= text_.size()) fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return out;
      // JSON allows control characters in a string only as escapes, so a raw one means the writer
      // missed it.
      if (static_cast<unsigned char>(c) < 0x20) fail("raw control character in a string");
      if (c != '\\') {
        // Bytes outside escapes are copied unchanged, so UTF-8 text passes through as it was
        // written.
        out += c;
        continue;
      }
      const char e = text_.at(at_++);
      // The two strings run in parallel: n is at index 5 of the first, and index 5 of the second
      // is the line feed.
      const std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
      if (const auto i = simple.find(e); i != std::string_view::npos) {
        out += meaning[i];
      } else if (e == 'u') {
        char32_t unit = hex4();
        if (unit >= 0xD800 && unit < 0xDC00 && take("\\u"))
          unit = 0x10000 + ((unit - 0xD800) << 10) + (hex4() - 0xDC00);
        appendUtf8(out, unit);
      } else {
        fail("bad escape");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The text of the data element, and the data read from it.
constexpr std::string_view dataOpen = "<script type=\"application/json\" id=\"data\">";
// Ends at the first closing tag after the opening one, so a string that closed the element early
// would leave broken JSON for the reader. The result is a view into page, which must stay alive.
std::string_view dataText(std::string_view page) {
  const std::size_t start = page.find(dataOpen) + dataOpen.size();
  return page.substr(start, page.find("</script", start) - start);
}
Json pageJson(const PageData& data) {
  const std::string page = htmlPage(data);
  // The parsed value owns copies of its strings and may outlive the local page.
  return JsonReader(dataText(page)).document();
}

std::size_t occurrences(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  // Moves on by one character after each hit, so overlapping occurrences count as well.
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// Takes start 0-based and derives the 1-based column from it, which holds only while line is the
// whole, uncut line.
PageReference referenceAt(std::string line, std::size_t start, std::size_t length) {
  return {.line = 7,
          .column = start + 1,
          .context = PageContext::code,
          .lineText = std::move(line),
          .mentionStart = start,
          .mentionLength = length};
}

// Texts that would close the data element, open a comment or start a script if written raw,
// together with quotes, backslashes, line separators and a byte that is not UTF-8. The mention is
// the img tag, 28 characters from position 37. The line is shorter than the default window, so its
// evidence stays uncut.
PageData hostileData() {
  PageData data;
  data.title = "</script><script>alert(0)</script>";
  data.objects = {
      {"Db", "Table", "<img src=x onerror=alert(1)>", "Db~Table~<img src=x onerror=alert(1)>", "a\\<b>.sql",
       1},
      {"Db\xff", "Proc", "</SCRIPT ><!--", "Db\xff~Proc~</SCRIPT ><!--", "\"q\"\\\u2028\u2029.sql", 2},
  };
  PageEdge edge{.from = 1, .to = 0, .counts = {1, 0, 0, 0}, .references = {}};
  edge.references = {
      referenceAt("x </script><script>alert(1)</script> <img src=x onerror=alert(1)>", 37, 28)};
  data.edges = {edge};
  data.cycles = {{.objects = {0, 1}, .edges = {{0, 1}, {1, 0}}}};
  data.unused = {{1, PageTier::commentOnly}};
  return data;
}

// The escaping itself is the JSON writer's (json_text_test.cpp); here the page's use of it.
TEST(EvidenceLine, CharactersCountAndSliceAsTheLexerSteps) {
  EXPECT_EQ(countCharacters("Gr\u00f6\u00dfe\U0001F600"), 6u);
  // The unfinished sequence E2 82 counts as one character and the lone 80 as another, which with a
  // and z makes four.
  EXPECT_EQ(countCharacters("a\xE2\x82z\x80"), 4u);
  EXPECT_EQ(characterSlice("Gr\u00f6\u00dfe", 2, 2), "\u00f6\u00df");
  // A slice reaching past the end is shortened, and one that starts past it is empty.
  EXPECT_EQ(characterSlice("abc", 1, 10), "bc");
  EXPECT_EQ(characterSlice("abc", 5, 1), "");
}

TEST(HtmlPage, HostileTextCannotEndTheDataElementAndReadsBackUnchanged) {
  const PageData data = hostileData();
  const std::string page = htmlPage(data);
  const std::string_view text = dataText(page);
  EXPECT_EQ(text.find('<'), std::string_view::npos);
  EXPECT_EQ(text.find('>'), std::string_view::npos);
  EXPECT_EQ(text.find('&'), std::string_view::npos);
  EXPECT_EQ(text.find("\u2028"), std::string_view::npos);
  // The page's own elements are all there is: its style, the data element and its script.
  EXPECT_EQ(occurrences(page, "</script"), 2u);
  EXPECT_EQ(occurrences(page, "<script"), 2u);
  EXPECT_EQ(occurrences(page, "</style"), 1u);

  const Json json = JsonReader(text).document();
  EXPECT_EQ(json["title"].text(), data.title);
  EXPECT_EQ(json["objects"][0][2].text(), "<img src=x onerror=alert(1)>");
  EXPECT_EQ(json["objects"][1][2].text(), "</SCRIPT ><!--");
  EXPECT_EQ(json["objects"][1][4].text(), "\"q\"\\\u2028\u2029.sql");
  // The malformed byte does not read back as it was: the writer replaces it with U+FFFD.
  EXPECT_EQ(json["databases"][1].text(), "Db\uFFFD");
  EXPECT_EQ(json["objects"][1][3].text(), "Db\uFFFD~Proc~</SCRIPT ><!--");
  EXPECT_EQ(json["evidence"][0][3].text(), data.edges[0].references[0].lineText);
}

TEST(HtmlPage, DataFollowsTheSchema) {
  PageData data = hostileData();
  // A value unlike the object's index shows that the position is taken from the field and not
  // counted.
  data.objects[0].listPosition = 9;
  const Json json = pageJson(data);
  EXPECT_EQ(json["version"].number(), 1);
  EXPECT_EQ(json["contexts"].array().size(), 4u);
  EXPECT_EQ(json["tiers"][1].text(), "comment-only");
  EXPECT_EQ(json["databases"].array().size(), 2u);
  EXPECT_EQ(json["types"][1].text(), "Proc");
  const Json& first = json["objects"][0];
  EXPECT_EQ(first[0].number(), 0);
  EXPECT_EQ(first[1].number(), 0);
  EXPECT_EQ(first[3].text(), data.objects[0].key);
  EXPECT_EQ(first[4].text(), data.objects[0].file);
  EXPECT_EQ(first[5].number(), 9);
  EXPECT_EQ(json["objects"][1][0].number(), 1);
  // From object 1 to object 0, then one mention in code and none in the other three contexts.
  const std::vector<double> edge = {1, 0, 1, 0, 0, 0};
  ASSERT_EQ(json["edges"].array().size(), edge.size());
  for (std::size_t i = 0; i < edge.size(); ++i) EXPECT_EQ(json["edges"][i].number(), edge[i]);
  const Json& reference = json["evidence"][0];
  EXPECT_EQ(reference[0].number(), 7);
  EXPECT_EQ(reference[1].number(), 38);
  EXPECT_EQ(reference[2].number(), 0);
  EXPECT_EQ(reference[4].number(), 37);
  EXPECT_EQ(reference[5].number(), 28);
  EXPECT_EQ(json["cycles"][0][0][1].number(), 1);
  // Two edges inside the group, flat, make four numbers.
  EXPECT_EQ(json["cycles"][0][1].array().size(), 4u);
  EXPECT_EQ(json["unused"][0].number(), 1);
  EXPECT_EQ(json["unused"][1].number(), 1);
  EXPECT_EQ(json["limits"]["referencesPerEdge"].number(), 3);
  EXPECT_EQ(std::get<bool>(json["limits"]["budgetReached"].value), false);
}

TEST(HtmlPage, LongLinesAreCutToAWindowAroundTheMention) {
  const std::string ellipsis = "\u2026";
  // 205 characters but 206 bytes, since Ä takes two; counting bytes would shift the end of the
  // mention.
  const std::string line = std::string(100, 'a') + "\u00c4rzte" + std::string(100, 'b');  // mention at 100
  // The expected start includes the leading ellipsis. For the mention at 204 the window starts at
  // 194, so it is 204 - 194 + 1 = 11.
  const struct {
    std::size_t lineChars;
    std::size_t start, length;
    std::string text;
    double keptStart, keptLength;
  } cases[] = {
      {300, 100, 5, line, 100, 5},  // short enough: whole
      {11, 100, 5, ellipsis + "aaa\u00c4rztebbb" + ellipsis, 4, 5},
      {11, 0, 1, "aaaaaaaaaaa" + ellipsis, 0, 1},
      {11, 204, 1, ellipsis + "bbbbbbbbbbb", 11, 1},
      {4, 100, 5, ellipsis + "\u00c4rzt" + ellipsis, 1, 4},  // a mention longer than the window
  };
  for (const auto& c : cases) {
    PageData data = hostileData();
    data.limits.lineChars = c.lineChars;
    data.edges[0].references = {referenceAt(line, c.start, c.length)};
    const Json json = pageJson(data);
    EXPECT_EQ(json["evidence"][0][3].text(), c.text) << c.lineChars << " " << c.start;
    EXPECT_EQ(json["evidence"][0][4].number(), c.keptStart) << c.lineChars << " " << c.start;
    EXPECT_EQ(json["evidence"][0][5].number(), c.keptLength) << c.lineChars << " " << c.start;

    // The line as kept while scripts stream in shows exactly as the whole line does.
    const PageReference kept = pageReference(line, 7, c.start + 1, PageContext::code, c.length, c.lineChars);
    // The two extra characters are the ones kept beyond each cut end.
    EXPECT_LE(countCharacters(kept.lineText), c.lineChars + 2);
    data.edges[0].references = {kept};
    const Json keptJson = pageJson(data);
    // Fields 3 to 5 are the text, the start and the length, the ones that depend on the cut.
    for (std::size_t field = 3; field < 6; ++field)
      EXPECT_EQ(keptJson["evidence"][0][field].value, json["evidence"][0][field].value)
          << c.lineChars << " " << c.start << " field " << field;
  }
}

TEST(HtmlPage, EvidenceBudgetGivesEveryEdgeItsFirstReferencesBeforeAnySecond) {
  PageData data;
  data.objects = {{"D", "T", "a", "D~T~a", "a.sql", 1}, {"D", "T", "b", "D~T~b", "b.sql", 2}};
  for (std::size_t e = 0; e < 3; ++e) {
    PageEdge edge{.from = e % 2, .to = 1 - e % 2, .counts = {4, 0, 0, 0}, .references = {}};
    for (std::size_t r = 0; r < 4; ++r) edge.references.push_back(referenceAt("FROM b", 5, 1));
    data.edges.push_back(edge);
  }
  // Gives the number of references kept for each edge, six fields to a reference, and last the
  // budget flag as 0 or 1.
  const auto kept = [&](std::size_t referencesPerEdge, std::size_t evidenceBytes) {
    data.limits.referencesPerEdge = referencesPerEdge;
    data.limits.evidenceBytes = evidenceBytes;
    const Json json = pageJson(data);
    std::vector<std::size_t> sizes;
    for (const Json& edge : json["evidence"].array()) sizes.push_back(edge.array().size() / 6);
    sizes.push_back(std::get<bool>(json["limits"]["budgetReached"].value));
    return sizes;
  };
  // The trailing comma belongs to the count because the budget charges one byte more than each
  // record's length. That makes 19 bytes.
  const std::size_t record = std::string_view(R"(7,6,0,"FROM b",5,1,)").size();
  EXPECT_EQ(kept(3, 1'000'000), (std::vector<std::size_t>{3, 3, 3, false}));
  EXPECT_EQ(kept(9, 1'000'000), (std::vector<std::size_t>{4, 4, 4, false}));
  // 76 bytes pay for the first round of three and for the first edge's second reference; the fifth
  // record would reach 95 and ends the handing out.
  EXPECT_EQ(kept(3, 4 * record), (std::vector<std::size_t>{2, 1, 1, true}));
  // One byte short of a single record: nothing is kept, yet each edge still has its empty array.
  EXPECT_EQ(kept(3, record - 1), (std::vector<std::size_t>{0, 0, 0, true}));
}

TEST(HtmlPage, IsSelfContained) {
  const std::string page = htmlPage(hostileData());
  // The one URI is the SVG namespace, which names and fetches nothing.
  EXPECT_EQ(occurrences(page, "http://"), occurrences(page, "http://www.w3.org/2000/svg"));
  EXPECT_EQ(occurrences(page, "https://"), 0u);
  EXPECT_EQ(page.find("@import"), std::string::npos);
  EXPECT_EQ(page.find("url(http"), std::string::npos);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
}

TEST(HtmlPage, ScriptBuildsNoMarkupFromText) {
  // Only the template is searched, because data may hold such words as plain text; the fixture
  // above contains src= itself.
  const std::string page = std::string(pageTemplateHead()) + std::string(pageTemplateTail());
  for (const std::string_view sink : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write",
                                      "eval(", "new Function", "srcdoc", "src="})
    EXPECT_EQ(page.find(sink), std::string::npos) << sink;
}

}  // namespace
}  // namespace deps
