// A small JSON reader for the end-to-end tests, enough to look into a document by its fields (SARIF's
// required properties) rather than by its bytes. A document it cannot read fails the test that asks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member of that name, or a null value when there is none (or this is no object).
  const JsonValue& operator[](std::string_view name) const;
  // The item at that index, or a null value.
  const JsonValue& operator[](std::size_t index) const;
  bool has(std::string_view name) const;
};

// The document, or nothing (kind null, ok false) when text is not one JSON value.
struct JsonDocument {
  JsonValue value;
  bool ok = false;
};
JsonDocument parseJson(std::string_view text);

}  // namespace e2e
