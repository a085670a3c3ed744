// Pieces of a Markdown review comment: a summary table and collapsible lists that stay short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "deps/output/record_writer.h"

namespace deps {

// text as Markdown that renders as exactly that text: \ | ` * _ [ ] # ~ escaped with a backslash,
// < > & as HTML entities, a leading -, + or "1." kept from starting a list, line ends and tabs as
// blanks, other control characters and malformed bytes as U+FFFD.
std::string markdownText(std::string_view text);

// text as HTML character data (for <summary>): < > & " as entities, line ends and tabs as blanks, other
// control characters and malformed bytes as U+FFFD.
std::string htmlText(std::string_view text);

// Writes a table: the header row, the delimiter row, then a row per entry of rows. Cells are plain texts,
// escaped here.
void writeMarkdownTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows, Sink& sink);

// Writes a collapsed <details> block whose <summary> is summary, holding a bullet list of the first limit
// items and, when there are more, a line "and N more". Summary and items are plain texts, escaped here.
void writeMarkdownDetails(std::string_view summary, const std::vector<std::string>& items, std::size_t limit,
                          Sink& sink);

}  // namespace deps
