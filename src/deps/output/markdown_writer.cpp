/*
 * Builds Markdown and HTML pieces from plain texts. The Markdown and HTML escapers share one walk
 * over the characters, which handles what both contexts need, while a callback adds each context's
 * own escapes. The table and details writers pass every cell, item and summary through these
 * escapers, gather the whole block in one string and hand it to the sink in a single write.
 */
#include "deps/output/markdown_writer.h"

#include <algorithm>

#include "deps/output/utf8_repair.h"

namespace deps {
namespace {

// Characters that are plain except at the start of a line: a list marker or a numbered item's "1.".
std::size_t listMarkerEnd(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) return 0;
  // A text of digits alone gives npos here; min turns that into the size, so the next line finds
  // no marker and reads nothing past the end.
  const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
  // "12. x" gives 2, the index of the dot, and "12 x-y" gives npos.
  if (digits > 0 && digits < text.size() && (text[digits] == '.' || text[digits] == ')')) return digits;
  return std::string_view::npos;
}

// Escapes what every context needs, the character at marker (npos for none) with a backslash, and what
// special appends for the context.
template <typename Special>
std::string escapeText(std::string_view text, std::size_t marker, Special special) {
  std::string out;
  std::size_t at = 0;
  forEachCharacter(text, [&](std::string_view bytes, char32_t codePoint) {
    // marker is a byte index while at counts characters; they agree because only one-byte digits
    // can stand before a marker.
    if (at++ == marker) {
      out.push_back('\\');
      out.append(bytes);
    } else if (codePoint == '<') {
      out.append("&lt;");
    } else if (codePoint == '>') {
      out.append("&gt;");
    } else if (codePoint == '&') {
      out.append("&amp;");
    } else if (codePoint == '\n' || codePoint == '\r' || codePoint == '\t') {
      out.push_back(' ');
    } else if (codePoint < 0x20 || codePoint == 0x7F) {
      // Tested after line ends and tabs, which would otherwise match here too.
      out.append(replacementCharacter);
    } else if (!special(out, codePoint)) {
      out.append(bytes);
    }
  });
  return out;
}

}  // namespace

std::string markdownText(std::string_view text) {
  return escapeText(text, listMarkerEnd(text), [](std::string& out, char32_t codePoint) {
    if (std::u32string_view(U"\\|`*_[]#~").find(codePoint) == std::u32string_view::npos) return false;
    out.push_back('\\');
    out.push_back(static_cast<char>(codePoint));
    return true;
  });
}

std::string htmlText(std::string_view text) {
  return escapeText(text, std::string_view::npos, [](std::string& out, char32_t codePoint) {
    if (codePoint != '"') return false;
    out.append("&quot;");
    return true;
  });
}

void writeMarkdownTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows, Sink& sink) {
  const auto appendRow = [](std::string& out, const std::vector<std::string>& cells) {
    out.push_back('|');
    for (const std::string& cell : cells) out.append(" ").append(markdownText(cell)).append(" |");
    out.push_back('\n');
  };
  std::string out;
  appendRow(out, header);
  out.push_back('|');
  for (std::size_t i = 0; i < header.size(); ++i) out.append("---|");
  out.push_back('\n');
  for (const std::vector<std::string>& row : rows) appendRow(out, row);
  sink.write(out);
}

void writeMarkdownDetails(std::string_view summary, const std::vector<std::string>& items, std::size_t limit,
                          Sink& sink) {
  std::string out = "<details>\n<summary>" + htmlText(summary) + "</summary>\n\n";
  const std::size_t shown = std::min(limit, items.size());
  for (std::size_t i = 0; i < shown; ++i) out.append("- ").append(markdownText(items[i])).push_back('\n');
  if (shown < items.size()) {
    // Without this blank line Markdown would read the count as a continuation of the last bullet;
    // with no bullets, the blank line after the summary is enough.
    if (shown > 0) out.push_back('\n');
    out.append("and ").append(std::to_string(items.size() - shown)).append(" more\n");
  }
  if (!items.empty()) out.push_back('\n');
  out.append("</details>\n");
  sink.write(out);
}

}  // namespace deps
