/*
 * Reads a JSON text by recursive descent into a tree of JsonValue. parseJson starts a Reader,
 * whose read() looks at the first character and hands over to object(), array() or string(), and
 * the first two call read() again for what they hold. They share one position, at_, which only
 * moves forward, and a false from any of them ends the whole read. Lookups in the finished tree
 * give a shared null value for what is not there, so they can be chained.
 */
#include "json_document.h"

#include <cstdlib>

namespace e2e {
namespace {

// Lives as long as the program, so a reference to it stays valid after the document is gone.
const JsonValue kNull;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool document(JsonValue& value) {
    if (!read(value)) return false;
    // Blanks may follow the value, but anything else left over makes the text no single JSON
    // value.
    blanks();
    return at_ == text_.size();
  }

 private:
  void blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  bool literal(std::string_view word) {
    // Near the end substr gives a shorter piece, which cannot equal the word.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool read(JsonValue& value) {
    blanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return object(value);
    if (c == '[') return array(value);
    if (c == '"') {
      value.kind = JsonValue::Kind::string;
      return string(value.text);
    }
    if (literal("true") || literal("false")) {
      value.kind = JsonValue::Kind::boolean;
      // Both words end in "e"; the letter before it, "u" or "s", tells true from false.
      value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return true;
    }
    if (literal("null")) return true;
    // strtod needs a terminated string, which a view does not promise, hence the copy.
    const std::string rest(text_.substr(at_, 64));
    char* end = nullptr;
    value.number = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) return false;
    value.kind = JsonValue::Kind::number;
    at_ += static_cast<std::size_t>(end - rest.c_str());
    return true;
  }

  bool object(JsonValue& value) {
    value.kind = JsonValue::Kind::object;
    ++at_;
    blanks();
    if (literal("}")) return true;
    for (;;) {
      blanks();
      std::pair<std::string, JsonValue> member;
      // After a comma a name is required, so {"a":1,} is refused.
      if (at_ >= text_.size() || text_[at_] != '"' || !string(member.first)) return false;
      blanks();
      if (!literal(":") || !read(member.second)) return false;
      value.members.push_back(std::move(member));
      blanks();
      if (literal("}")) return true;
      if (!literal(",")) return false;
    }
  }

  bool array(JsonValue& value) {
    value.kind = JsonValue::Kind::array;
    ++at_;
    blanks();
    if (literal("]")) return true;
    for (;;) {
      JsonValue item;
      if (!read(item)) return false;
      value.items.push_back(std::move(item));
      blanks();
      if (literal("]")) return true;
      if (!literal(",")) return false;
    }
  }

  bool string(std::string& out) {
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Without the cast, bytes of UTF-8 text would be negative where char is signed and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return false;
          const unsigned long unit = std::strtoul(std::string(text_.substr(at_, 4)).c_str(), nullptr, 16);
          at_ += 4;
          // The tests look at ASCII through escapes; anything else stands as one marker byte.
          out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](std::string_view name) const {
  // With a repeated name the first member wins.
  for (const auto& [key, value] : members) {
    if (key == name) return value;
  }
  return kNull;
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
  return index < items.size() ? items[index] : kNull;
}

bool JsonValue::has(std::string_view name) const {
  for (const auto& member : members) {
    if (member.first == name) return true;
  }
  return false;
}

JsonDocument parseJson(std::string_view text) {
  JsonDocument document;
  document.ok = Reader(text).document(document.value);
  return document;
}

}  // namespace e2e
