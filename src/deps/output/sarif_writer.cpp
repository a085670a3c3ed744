/*
 * Builds a whole SARIF log in one string and hands it to the sink in a single write. The fixed
 * frame is spelled out by hand, so every brace opened in one literal is closed in a later one.
 * Rules and findings go through the same list helper, which calls a per-item function for each
 * entry. Ids, messages, the version and URIs pass through appendJsonString for quoting, while
 * level names and numbers are appended as they are.
 */
#include "deps/output/sarif_writer.h"

#include "deps/output/json_text.h"

namespace deps {
namespace {

// The warning case leaves the switch to share the last return, so a value outside the enumerators
// also comes out as "warning".
const char* levelName(FindingLevel level) {
  switch (level) {
    case FindingLevel::note:
      return "note";
    case FindingLevel::warning:
      break;
    case FindingLevel::error:
      return "error";
  }
  return "warning";
}

bool isUnreserved(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

void appendRule(std::string& out, const SarifRule& rule) {
  out.append("{\"id\":");
  appendJsonString(out, rule.id);
  out.append(",\"shortDescription\":{\"text\":");
  appendJsonString(out, rule.shortDescription);
  out.append("}}");
}

// The text starts with a comma because it continues a result object whose message has just been
// closed.
void appendLocation(std::string& out, const Finding& finding) {
  out.append(",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":");
  appendJsonString(out, fileUri(finding.file));
  out.push_back('}');
  if (finding.line > 0) {
    out.append(",\"region\":{\"startLine\":").append(std::to_string(finding.line));
    if (finding.column > 0) out.append(",\"startColumn\":").append(std::to_string(finding.column));
    out.push_back('}');
  }
  out.append("}}]");
}

void appendResult(std::string& out, const Finding& finding) {
  out.append("{\"ruleId\":");
  appendJsonString(out, finding.ruleId);
  out.append(",\"level\":\"").append(levelName(finding.level)).append("\",\"message\":{\"text\":");
  appendJsonString(out, finding.message);
  out.push_back('}');
  if (!finding.file.empty()) appendLocation(out, finding);
  out.push_back('}');
}

template <typename Item, typename AppendItem>
void appendLines(std::string& out, const std::vector<Item>& items, std::string_view indent,
                 AppendItem appendItem) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    out.append(i == 0 ? "\n" : ",\n").append(indent);
    appendItem(out, items[i]);
  }
  // The closing bracket stands two columns left of the items, so indent must hold at least two
  // characters. An empty list adds nothing and closes as "[]" on the same line.
  if (!items.empty()) out.append("\n").append(indent.substr(2));
}

}  // namespace

std::string fileUri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char c : path) {
    // Unsigned, so that the shift below gives an index from 0 to 15: byte 0xC3 picks kHex[12] and
    // kHex[3], hence "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '/') {
      uri.push_back('/');
    } else if (isUnreserved(byte)) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[byte >> 4]);
      uri.push_back(kHex[byte & 0xF]);
    }
  }
  return uri;
}

void writeSarif(std::string_view toolVersion, const std::vector<SarifRule>& rules,
                const std::vector<Finding>& findings, Sink& sink) {
  std::string out =
      "{\n"
      "  \"version\": \"2.1.0\",\n"
      "  \"$schema\": "
      "\"https://docs.oasis-open.org/sarif/sarif/v2.1.0/os/schemas/sarif-schema-2.1.0.json\",\n"
      "  \"runs\": [\n"
      "    {\n"
      "      \"tool\": {\"driver\": {\"name\": \"sqlxdeps\", \"version\": ";
  appendJsonString(out, toolVersion);
  out.append(", \"rules\": [");
  appendLines(out, rules, "          ", appendRule);
  out.append("]}},\n      \"columnKind\": \"unicodeCodePoints\",\n      \"results\": [");
  appendLines(out, findings, "        ", appendResult);
  out.append("]\n    }\n  ]\n}\n");
  sink.write(out);
}

}  // namespace deps
