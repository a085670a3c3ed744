// JSON strings for every input: the escapes, the repair of malformed UTF-8 and the script-safe variant,
// each output read back by a strict reader.
#include "deps/output/json_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "deps/output/testing/strict_json.h"
#include "text/utf8.h"

namespace deps {
namespace {

using namespace std::string_literals;

const std::string kFffd = "\xEF\xBF\xBD";

struct EscapeCase {
  std::string input;
  std::string standard;
  std::string script;  // empty: the same as standard
};

const EscapeCase kEscapeCases[] = {
    {"plain ~Sales.Orders~", "\"plain ~Sales.Orders~\"", ""},
    {"q\"b\\s/", "\"q\\\"b\\\\s/\"", ""},
    {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", ""},
    {"\x01\x1f"s + '\0', "\"\\u0001\\u001f\\u0000\"", ""},
    {"\x7f", "\"\x7f\"", ""},
    {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", ""},
    {"a\xFF"
     "b",
     "\"a" + kFffd + "b\"", ""},
    {"cut\xC3", "\"cut" + kFffd + "\"", ""},
    {"\xE2\x82"
     "A",
     "\"" + kFffd + kFffd + "A\"", ""},                         // a bad byte keeps the next good one
    {"\xC0\xAF", "\"" + kFffd + kFffd + "\"", ""},              // overlong
    {"\xED\xA0\x80", "\"" + kFffd + kFffd + kFffd + "\"", ""},  // surrogate
    {"\xF4\x90\x80\x80", "\"" + kFffd + kFffd + kFffd + kFffd + "\"", ""},  // above U+10FFFF
    {"</script><script>alert(1)</script>", "\"</script><script>alert(1)</script>\"",
     "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
    {"a&b<!--", "\"a&b<!--\"", "\"a\\u0026b\\u003c!--\""},
    {"\xE2\x80\xA8|\xE2\x80\xA9", "\"\xE2\x80\xA8|\xE2\x80\xA9\"", "\"\\u2028|\\u2029\""},
};

TEST(JsonString, EscapesEveryInputInBothVariants) {
  for (const EscapeCase& c : kEscapeCases) {
    std::string standard;
    appendJsonString(standard, c.input);
    EXPECT_EQ(standard, c.standard) << c.input;
    std::string script;
    appendJsonString(script, c.input, JsonEscaping::script);
    EXPECT_EQ(script, c.script.empty() ? c.standard : c.script) << c.input;
  }
}

TEST(JsonString, ScriptVariantLeavesNothingThatEndsAScriptElement) {
  std::string out;
  appendJsonString(out, "x</SCRIPT >y<!-- <script>\xE2\x80\xA8 & &amp;", JsonEscaping::script);
  EXPECT_EQ(out.find_first_of("<>&"), std::string::npos) << out;
  EXPECT_EQ(out.find("\xE2\x80\xA8"), std::string::npos) << out;
}

// Random bytes, biased towards the ones that need care: the output always reads as JSON, and a valid
// input reads back exactly.
TEST(JsonString, RandomBytesAlwaysGiveValidJsonThatReadsBack) {
  std::mt19937 random(20261224);
  const std::string alphabet =
      "aZ\"\\/<>&\x01\x1f\x7f\n\t"s + '\0' + "\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\xFF\x80";
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    const std::size_t length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) input.push_back(alphabet[random() % alphabet.size()]);
    for (const JsonEscaping escaping : {JsonEscaping::standard, JsonEscaping::script}) {
      std::string out;
      appendJsonString(out, input, escaping);
      testing::JsonReader reader;
      const auto read = reader.read(out);
      ASSERT_TRUE(read) << reader.error() << " in " << out;
      ASSERT_EQ(read->kind, testing::Json::Kind::string);
      if (text::isValidUtf8(input)) {
        EXPECT_EQ(read->text, input);
      }
    }
  }
}

TEST(JsonValue, WritesEveryKindCompactly) {
  const Record record = {{"n", nullptr},
                         {"t", "x"},
                         {"i", -42},
                         {"b", true},
                         {"l", Texts{"a", "b\""}},
                         {"e", Texts{}},
                         {"r", Records{{{"from", "a"}, {"to", "b"}}, {}}}};
  std::string out;
  appendJsonObject(out, record);
  EXPECT_EQ(out,
            R"({"n":null,"t":"x","i":-42,"b":true,"l":["a","b\""],"e":[],"r":[{"from":"a","to":"b"},{}]})");
}

// The reader that the writers' tests rely on must itself refuse what is no JSON.
TEST(StrictJsonReader, RefusesWhatIsNoJson) {
  const std::string invalid[] = {"",    "{",        "[1,]",    "{\"a\":1,}",  "01",       "1.",
                                 "1e",  "\"\x01\"", "\"\\x\"", "\"\\ud800\"", "\"\xFF\"", "[1] [2]",
                                 "tru", "{a:1}",    "\"abc",   "\"\\udc00\"", "-",        "+1",
                                 ".5",  "[1 2]"};
  for (const std::string& text : invalid) {
    testing::JsonReader reader;
    EXPECT_FALSE(reader.read(text)) << text;
  }
  const std::string valid[] = {"0", "-0.5e+10", "\"\\ud83d\\ude00\\/\"", " {\"a\" : [true, false, null]} ",
                               "[]"};
  for (const std::string& text : valid) {
    testing::JsonReader reader;
    EXPECT_TRUE(reader.read(text)) << text << ": " << reader.error();
  }
}

}  // namespace
}  // namespace deps

namespace deps {
namespace {

// Plain text is skipped 8 bytes at a time: a byte that needs attention must be seen wherever it falls
// in those words, and the bytes around it kept.
TEST(JsonString, EscapesWhatStandsAnywhereInALongPlainText) {
  const std::string plain = "abcdefghijklmnopqrstuvwx";
  const std::pair<std::string, std::string> specials[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\n", "\\n"},
      {"\x01", "\\u0001"},
      {"\x1f", "\\u001f"},
      {"\x7f", "\x7f"},
      {" ", " "},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xFF", kFffd},
      {"`", "`"},
      {"\xE2\x80\xA8", "\xE2\x80\xA8"},
  };
  for (const auto& [special, escaped] : specials) {
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      const auto around = [&](const std::string& middle) {
        std::string text = plain.substr(0, at);
        text.append(middle).append(plain, at);
        return text;
      };
      std::string out;
      appendJsonString(out, around(special));
      EXPECT_EQ(out, '"' + around(escaped) + '"') << at;
    }
  }
}

}  // namespace
}  // namespace deps
