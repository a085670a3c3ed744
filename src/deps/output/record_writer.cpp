#include "deps/output/record_writer.h"

#include "deps/output/record_formats.h"
#include "deps/output/utf8_repair.h"
#include "failure.h"

namespace deps {

const std::vector<std::string_view>& recordFormats() {
  static const std::vector<std::string_view> formats = {"text", "jsonl", "json", "csv"};
  return formats;
}

std::unique_ptr<RecordWriter> makeRecordWriter(std::string_view format, Sink& sink) {
  if (format == "text") return makeTextWriter(sink);
  if (format == "jsonl") return makeJsonLinesWriter(sink);
  if (format == "json") return makeJsonWriter(sink);
  if (format == "csv") return makeCsvWriter(sink);
  throw sqlxref::UsageError("Unknown format '" + std::string(format) +
                            "' (expected text, jsonl, json or csv)");
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  forEachCharacter(text, [&](std::string_view, char32_t) { ++count; });
  return count;
}

}  // namespace deps
