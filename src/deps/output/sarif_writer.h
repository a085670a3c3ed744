// Findings as SARIF 2.1.0, with what a CI annotation needs and nothing more.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "deps/output/record_writer.h"

namespace deps {

struct SarifRule {
  std::string id;                // e.g. "cycle", "dangling"
  std::string shortDescription;  // one line
};

enum class FindingLevel { note, warning, error };

struct Finding {
  std::string ruleId;
  FindingLevel level = FindingLevel::warning;
  std::string message;
  std::string file;        // a path as the report prints it; empty when the finding has no place
  std::size_t line = 0;    // 1-based; 0 when unknown
  std::size_t column = 0;  // 1-based, in Unicode characters; 0 when unknown
};

// Writes one run of tool "sqlxdeps" at toolVersion with its rules and a result per finding, in order.
// A result's location is the file as a relative URI reference (forward slashes, percent-encoded), and
// its region the line and column where they are known. Columns count Unicode code points, as the run's
// columnKind says.
void writeSarif(std::string_view toolVersion, const std::vector<SarifRule>& rules,
                const std::vector<Finding>& findings, Sink& sink);

// The file path as a URI reference: backslashes become slashes; every byte but ASCII letters, digits,
// "-._~" and "/" is percent-encoded (so a drive's colon cannot pass for a scheme).
std::string fileUri(std::string_view path);

}  // namespace deps
