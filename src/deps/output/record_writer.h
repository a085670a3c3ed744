// sqlxdeps' records and the writers of its record formats (text, jsonl, json, csv).
//
// A command emits its results as records (ordered fields) grouped in named sections; a writer turns
// them into bytes for a sink. Every writer emits valid UTF-8 whatever the texts hold: a byte that begins
// no valid UTF-8 character is written as U+FFFD.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace deps {

struct Field;
// A record: its fields in their fixed order. All records of a section have the same fields.
using Record = std::vector<Field>;
using Texts = std::vector<std::string>;
using Records = std::vector<Record>;

// A list of nested records inside a value, with value semantics. The records sit behind a pointer so
// that Value can hold them while Field is still incomplete (a std::variant of std::vector<Record> there
// is not valid C++). A default-made or moved-from list is empty.
class NestedRecords {
 public:
  NestedRecords();
  explicit NestedRecords(Records records);
  NestedRecords(const NestedRecords& other);
  NestedRecords(NestedRecords&& other) noexcept;
  NestedRecords& operator=(const NestedRecords& other);
  NestedRecords& operator=(NestedRecords&& other) noexcept;
  ~NestedRecords();

  const Records& records() const;
  std::size_t size() const;
  const Record& operator[](std::size_t index) const;

 private:
  std::unique_ptr<Records> records_;
};

// A field's value: null, a text, an integer, a boolean, a list of texts or a list of nested records.
struct Value {
  Value() = default;
  Value(std::nullptr_t) {}
  Value(std::string text) : content(std::move(text)) {}
  Value(std::string_view text) : content(std::string(text)) {}
  Value(const char* text) : content(std::string(text)) {}
  template <std::integral Integer>
  requires(!std::same_as<Integer, bool>) Value(Integer number) : content(static_cast<std::int64_t>(number)) {}
  Value(bool flag) : content(flag) {}
  Value(Texts texts) : content(std::move(texts)) {}
  Value(Records records);

  std::variant<std::nullptr_t, std::string, std::int64_t, bool, Texts, NestedRecords> content;
};

struct Field {
  std::string name;
  Value value;
};

// Defined here, where Field is complete, since it takes the records' vector apart.
inline Value::Value(Records records) : content(NestedRecords(std::move(records))) {}

// Where a writer's bytes go. Writers hand over pieces of any size; implementations raise on failure.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// A sink that keeps everything in a text.
class StringSink final : public Sink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// Fills record with the section's record at index and returns true, or returns false to leave that index
// out. The record holds what the last call left in it (the section's shape at first), so that refilling
// its texts reuses their memory. It may be called on several threads at once, each with its own record,
// and more than once for the same index: it must give the same record each time.
using RecordFill = std::function<bool(std::size_t index, Record& record)>;

// Appends one record of a streamed section to a run of its records. Safe to call on several threads at
// once, each with its own run.
using RecordRender = std::function<void(const Record& record, std::string& run)>;

// How a writer splits a section that records() hands over: parts of at most `records` records, rendered
// on up to `jobs` threads, the calling one included, as -j counts them (0: the run's shared pool). For
// jobs N the writer starts its N - 1 threads for the section, so that they exist only while it is made.
struct WritingParts {
  std::size_t jobs = 0;
  std::size_t records = 1024;
};

// Writes a command's records. Call begin once with the names of all the sections the command emits,
// then for each section, in that order, section(name) and its records, then end. A section's records
// come one by one through record(), all at once through one records() call, or streamed (stream(), then
// run() for each run). The writer may keep a section's records until the section ends (text aligns
// columns over them).
class RecordWriter {
 public:
  explicit RecordWriter(WritingParts parts) : parts_(parts) {}
  virtual ~RecordWriter() = default;
  virtual void begin(const std::vector<std::string>& sections) = 0;
  virtual void section(std::string_view name) = 0;
  virtual void record(const Record& fields) = 0;
  // The whole section: the records that fill makes for the indices 0 .. count - 1, written exactly as
  // record() would write them one after the other. shape holds every record's fields, with values of
  // the kinds they take. It is rendered in parts on the work pool through stream() and run(), a bounded
  // number of parts held at once. Raises what fill raises.
  virtual void records(const Record& shape, std::size_t count, const RecordFill& fill);
  // A section streamed: its records rendered where they are made, in runs, and written in order as they
  // come. stream() lays the section out and returns how one record is rendered; widths holds each
  // column's width in characters (see textCellWidth; a missing one or 0: the field's name's), since a text
  // table cannot wait for its widest cell here, and a wider cell widens its own row only. run() writes a
  // run of `records` records at its turn. A section whose runs hold no record writes what a section
  // without records writes.
  virtual RecordRender stream(const Record& shape, const std::vector<std::size_t>& widths) = 0;
  virtual void run(std::string_view rendered, std::size_t records) = 0;
  virtual void end() = 0;

 protected:
  const WritingParts& parts() const { return parts_; }

 private:
  const WritingParts parts_;
};

// The width in characters of a text's cell in a text table.
std::size_t textCellWidth(std::string_view text);

// A sink that gathers small pieces into writes of about `bytes` bytes for the sink behind it; flush()
// writes what is left and must be called before that sink ends.
class GatheringSink final : public Sink {
 public:
  explicit GatheringSink(Sink& to, std::size_t bytes = std::size_t{1} << 18) : to_(to), bytes_(bytes) {}
  void write(std::string_view bytes) override;
  void flush();

 private:
  Sink& to_;
  const std::size_t bytes_;
  std::string gathered_;
};

// The names of the record formats, in the order a usage text lists them: text, jsonl, json, csv.
const std::vector<std::string_view>& recordFormats();

// The writer of the named record format, writing into sink (which must outlive it).
// Raises UsageError "Unknown format 'NAME' (expected text, jsonl, json or csv)" for any other name.
std::unique_ptr<RecordWriter> makeRecordWriter(std::string_view format, Sink& sink, WritingParts parts = {});

}  // namespace deps
