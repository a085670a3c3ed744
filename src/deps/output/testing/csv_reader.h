// An RFC 4180 reader for tests: rows end in CR LF; a quoted field may hold anything, its quotes doubled;
// a quote inside an unquoted field, text after a closing quote, a lone CR or LF outside quotes, or an
// unterminated quoted field makes the text no CSV.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deps::testing {

using CsvRows = std::vector<std::vector<std::string>>;

inline std::optional<CsvRows> readCsv(std::string_view text) {
  CsvRows rows;
  std::vector<std::string> row;
  std::size_t at = 0;
  while (at < text.size()) {
    std::string field;
    if (text[at] == '"') {
      for (++at;; ++at) {
        if (at >= text.size()) return std::nullopt;
        if (text[at] != '"') {
          field.push_back(text[at]);
        } else if (at + 1 < text.size() && text[at + 1] == '"') {
          field.push_back('"');
          ++at;
        } else {
          ++at;
          break;
        }
      }
    } else {
      while (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
        if (text[at] == '"') return std::nullopt;
        field.push_back(text[at++]);
      }
    }
    row.push_back(std::move(field));
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    if (text.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    rows.push_back(std::move(row));
    row.clear();
  }
  if (!row.empty()) return std::nullopt;
  return rows;
}

}  // namespace deps::testing
