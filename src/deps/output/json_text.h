// JSON texts for every writer that emits JSON (jsonl, json, sarif, csv's nested records) and for data
// embedded in an HTML page.
#pragma once

#include <string>
#include <string_view>

#include "deps/output/record_writer.h"

namespace deps {

enum class JsonEscaping {
  // Quotes, backslashes and every control character below U+0020 escaped; all else as UTF-8.
  standard,
  // Also `<`, `>`, `&`, U+2028 and U+2029, so that the text can stand inside an HTML <script> element
  // (no "</script>" or "<!--" can form) and in any JavaScript source.
  script,
};

// Appends text as a JSON string literal, quotes included. A malformed UTF-8 byte becomes U+FFFD.
void appendJsonString(std::string& out, std::string_view text,
                      JsonEscaping escaping = JsonEscaping::standard);

// Appends value as compact JSON: a record is an object with its fields in order, a list an array, null
// null; no blanks between tokens.
void appendJsonValue(std::string& out, const Value& value, JsonEscaping escaping = JsonEscaping::standard);

// Appends the record as one compact JSON object.
void appendJsonObject(std::string& out, const Record& fields, JsonEscaping escaping = JsonEscaping::standard);

}  // namespace deps
