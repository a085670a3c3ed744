/*
 * Turns a format name into the writer that puts records out as bytes, and holds what the writers
 * share: the list of nested records, the buffering sink and the character count. A section handed
 * over whole goes to renderSection, which gets the writer itself and a pool made for that one
 * call. Small pieces gather in the sink until a threshold or a flush passes them on.
 */
#include "deps/output/record_writer.h"

#include <algorithm>
#include <type_traits>

#include "deps/output/record_formats.h"
#include "deps/output/record_parts.h"
#include "deps/output/utf8_repair.h"
#include "failure.h"

namespace deps {

// Records grow by moving their fields, not copying them, only while a value moves without throwing.
static_assert(std::is_nothrow_move_constructible_v<Value> && std::is_nothrow_move_constructible_v<Field>);

NestedRecords::NestedRecords() = default;
NestedRecords::NestedRecords(Records records) : records_(std::make_unique<Records>(std::move(records))) {}
// Copying goes through records(), so a source whose pointer is null gives a copy that owns an
// empty list.
NestedRecords::NestedRecords(const NestedRecords& other)
    : records_(std::make_unique<Records>(other.records())) {}
NestedRecords::NestedRecords(NestedRecords&& other) noexcept = default;
NestedRecords& NestedRecords::operator=(const NestedRecords& other) {
  // The new list is built before the old one is released, so a copy that throws leaves this value
  // as it was.
  if (this != &other) records_ = std::make_unique<Records>(other.records());
  return *this;
}
NestedRecords& NestedRecords::operator=(NestedRecords&& other) noexcept = default;
NestedRecords::~NestedRecords() = default;

const Records& NestedRecords::records() const {
  // One shared empty list stands in for a null pointer, so callers get a valid reference after a
  // move too.
  static const Records none;
  return records_ ? *records_ : none;
}

std::size_t NestedRecords::size() const {
  return records().size();
}

const Record& NestedRecords::operator[](std::size_t index) const {
  return records()[index];
}

const std::vector<std::string_view>& recordFormats() {
  // A name added here also needs its branch and its place in the message in makeRecordWriter.
  static const std::vector<std::string_view> formats = {"text", "jsonl", "json", "csv"};
  return formats;
}

void RecordWriter::records(const Record& shape, std::size_t count, const RecordFill& fill) {
  work::JobsPool pool(parts_.jobs);
  renderSection(*this, pool.pool(), shape, count, parts_.records, fill);
}

void GatheringSink::write(std::string_view bytes) {
  // Large enough already: written as it is, after what was gathered (not copied in behind it).
  if (bytes.size() >= bytes_) {
    flush();
    return to_.write(bytes);
  }
  gathered_.append(bytes);
  // With a threshold of 4, "ab" and "c" wait, "de" makes five bytes and "abcde" goes out whole.
  if (gathered_.size() >= bytes_) flush();
}

void GatheringSink::flush() {
  if (gathered_.empty()) return;
  to_.write(gathered_);
  // Reached only once the write has returned: if it throws, the bytes stay gathered.
  gathered_.clear();
}

std::unique_ptr<RecordWriter> makeRecordWriter(std::string_view format, Sink& sink, WritingParts parts) {
  // A part size of 0 becomes 1, so that each part can hold a record.
  parts.records = std::max<std::size_t>(parts.records, 1);
  if (format == "text") return makeTextWriter(sink, parts);
  if (format == "jsonl") return makeJsonLinesWriter(sink, parts);
  if (format == "json") return makeJsonWriter(sink, parts);
  if (format == "csv") return makeCsvWriter(sink, parts);
  throw sqlxref::UsageError("Unknown format '" + std::string(format) +
                            "' (expected text, jsonl, json or csv)");
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  forEachCharacter(text, [&](std::string_view, char32_t) { ++count; });
  return count;
}

}  // namespace deps
