// A strict JSON reader for tests: RFC 8259 and nothing more (no comments, trailing commas, leading
// zeros, raw control characters, unknown escapes, unpaired surrogate escapes or malformed UTF-8), so that
// what it takes any JSON reader takes. It builds a tree to look into.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace deps::testing {

// One node of the tree. kind tells which of the other fields carry the value; the rest keep their
// defaults.
struct Json {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  // Numbers are not converted, so 1.0 and 1 stay different texts and no precision is lost.
  std::string text;  // a string's decoded value, or a number as written
  std::vector<Json> items;
  // An object's members, in their order. Member is a struct of its own, not a std::pair: a pair
  // holding the Json it sits in cannot be instantiated while Json's destructor needs the pair.
  struct Member;
  // A vector may be declared over an incomplete type, but Member must be defined before the vector
  // is used, which the definition right after Json sees to.
  std::vector<Member> members;

  // The member of that name, or null when there is none (or this is no object).
  const Json* member(std::string_view name) const;
};

struct Json::Member {
  std::string key;
  Json value;
};

// With duplicate keys the first one wins. The pointer leads into this tree and holds only while
// the tree lives unchanged.
inline const Json* Json::member(std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

// A recursive descent parser with one position, at_, that moves forward only. Each read function
// returns false once something has failed, and callers pass that straight up. A reader can be used
// again, since read() resets the position and the error.
class JsonReader {
 public:
  // The document that text holds, or nothing when it is no valid JSON; error() says why.
  std::optional<Json> read(std::string_view text) {
    text_ = text;
    at_ = 0;
    error_.clear();
    Json value;
    if (!readValue(value, 0)) return std::nullopt;
    // Blanks before the value are skipped by readValue; those after it have to go here, or a final
    // newline would count as trailing text.
    skipBlanks();
    if (at_ != text_.size()) {
      fail("text after the document");
      return std::nullopt;
    }
    return value;
  }

  const std::string& error() const { return error_; }

 private:
  // Returns false so that callers can write "return fail(...)". The first message stays: when the
  // second half of a surrogate pair has a bad digit, that error is kept over the "unpaired high
  // surrogate" reported after it.
  bool fail(std::string_view what) {
    if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(at_);
    return false;
  }

  void skipBlanks() {
    while (at_ < text_.size() && std::string_view(" \t\n\r").find(text_[at_]) != std::string_view::npos)
      ++at_;
  }

  // Moves on only when c is next, and skips no blanks, so it also suits the inside of numbers and
  // escapes.
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // The document is at depth 0 and each array or object adds one. The limit bounds the recursion,
  // so deeply nested input gives an error instead of exhausting the stack.
  bool readValue(Json& value, int depth) {
    skipBlanks();
    if (depth > 200) return fail("too deep");
    if (at_ >= text_.size()) return fail("end of text");
    const char c = text_[at_];
    if (c == '{') return readObject(value, depth);
    if (c == '[') return readArray(value, depth);
    if (c == '"') {
      value.kind = Json::Kind::string;
      return readString(value.text);
    }
    for (const auto& [word, kind, flag] :
         {std::tuple{"true", Json::Kind::boolean, true}, std::tuple{"false", Json::Kind::boolean, false},
          std::tuple{"null", Json::Kind::null, false}}) {
      // What follows the word is not looked at here: in "truex" the "x" is refused by the caller,
      // which accepts only a comma, a closing bracket or the end.
      if (text_.substr(at_).starts_with(word)) {
        at_ += std::string_view(word).size();
        value.kind = kind;
        value.boolean = flag;
        return true;
      }
    }
    return readNumber(value);
  }

  // Expects at_ on the opening brace. After a comma the loop demands another key, so {"a":1,}
  // fails with "expected a key".
  bool readObject(Json& value, int depth) {
    value.kind = Json::Kind::object;
    ++at_;
    skipBlanks();
    if (take('}')) return true;
    do {
      skipBlanks();
      std::string key;
      if (at_ >= text_.size() || text_[at_] != '"') return fail("expected a key");
      if (!readString(key)) return false;
      skipBlanks();
      if (!take(':')) return fail("expected ':'");
      Json member;
      if (!readValue(member, depth + 1)) return false;
      // Duplicate keys are not refused; each is kept in order.
      value.members.push_back({std::move(key), std::move(member)});
      skipBlanks();
    } while (take(','));
    return take('}') || fail("expected ',' or '}'");
  }

  bool readArray(Json& value, int depth) {
    value.kind = Json::Kind::array;
    ++at_;
    skipBlanks();
    if (take(']')) return true;
    do {
      Json item;
      // A trailing comma fails here: in [1,] the "]" is read as a value and ends in readNumber's
      // "expected a value".
      if (!readValue(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
      skipBlanks();
    } while (take(','));
    return take(']') || fail("expected ',' or ']'");
  }

  bool readDigits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool readNumber(Json& value) {
    const std::size_t start = at_;
    take('-');
    // A zero must stand alone before the fraction or exponent: "0.5" and "-0" pass, "01" does not.
    if (take('0')) {
      if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') return fail("leading zero");
    } else if (!readDigits()) {
      return fail("expected a value");
    }
    if (take('.') && !readDigits()) return fail("expected a fraction");
    if (take('e') || take('E')) {
      // At most one sign is taken, so "1e+-5" finds no digits after the plus and fails.
      if (!take('+')) take('-');
      if (!readDigits()) return fail("expected an exponent");
    }
    value.kind = Json::Kind::number;
    value.text = std::string(text_.substr(start, at_ - start));
    return true;
  }

  bool readHex4(char32_t& unit) {
    // Checking for all four digits at once lets the loop read without further bounds checks.
    if (at_ + 4 > text_.size()) return fail("short \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return fail("bad \\u escape");
      // Each digit shifts the earlier ones up by four bits: "00e9" goes 0, 0, 14, 14 * 16 + 9 =
      // 233, which is U+00E9.
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return true;
  }

  bool readUnicodeEscape(std::string& out) {
    char32_t unit = 0;
    if (!readHex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("unpaired low surrogate");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t low = 0;
      // The conditions run in reading order, each consuming its part of the second escape, so they
      // cannot be rearranged.
      if (!take('\\') || !take('u') || !readHex4(low) || low < 0xDC00 || low > 0xDFFF) {
        return fail("unpaired high surrogate");
      }
      // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    text::appendUtf8(out, unit);
    return true;
  }

  // Expects at_ on the opening quote and leaves it just past the closing one. The decoded text is
  // appended to out.
  bool readString(std::string& out) {
    ++at_;
    while (at_ < text_.size()) {
      const auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte == '"') {
        ++at_;
        return true;
      }
      if (byte < 0x20) return fail("raw control character in a string");
      if (byte >= 0x80) {
        // A multi-byte character is checked and copied whole, so at_ never stops inside one.
        const auto decoded = text::tryDecodeForward(text_, at_);
        if (!decoded) return fail("malformed UTF-8");
        out.append(text_.substr(at_, decoded->length));
        at_ += decoded->length;
        continue;
      }
      ++at_;
      if (byte != '\\') {
        out.push_back(static_cast<char>(byte));
        continue;
      }
      // A backslash as the last byte leaves the loop and is reported as an unterminated string.
      if (at_ >= text_.size()) break;
      const char escape = text_[at_++];
      // The two strings are matched by position: "n" is at index 5 in from, and index 5 in to is
      // the newline.
      const std::string_view from = "\"\\/bfnrt";
      const std::string_view to = "\"\\/\b\f\n\r\t";
      if (escape == 'u') {
        if (!readUnicodeEscape(out)) return false;
      } else if (from.find(escape) != std::string_view::npos) {
        out.push_back(to[from.find(escape)]);
      } else {
        return fail("unknown escape");
      }
    }
    return fail("unterminated string");
  }

  // A view of the caller's text, which has to stay alive during read(); the tree and the error
  // hold copies.
  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace deps::testing
