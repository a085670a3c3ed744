// One JSON document, {"section": [records...], ...}: UTF-8 without a byte order mark, each record a
// compact object on a line of its own so that two outputs diff line by line.
#include <string>

#include "deps/output/json_text.h"
#include "deps/output/record_formats.h"

namespace deps {
namespace {

class JsonWriter final : public RecordWriter {
 public:
  JsonWriter(Sink& sink, WritingParts parts) : RecordWriter(parts), sink_(sink) {}

  void begin(const std::vector<std::string>&) override { sink_.write("{"); }

  void section(std::string_view name) override {
    closeSection();
    text_.assign(sections_ == 0 ? "\n  " : ",\n  ");
    appendJsonString(text_, name);
    text_.append(": [");
    sink_.write(text_);
    ++sections_;
    records_ = 0;
  }

  void record(const Record& fields) override {
    text_.assign(records_ == 0 ? "\n    " : ",\n    ");
    appendJsonObject(text_, fields);
    sink_.write(text_);
    ++records_;
  }

  // Runs put a comma before every record; the section's first record drops its own.
  RecordRender stream(const Record&, const std::vector<std::size_t>&) override {
    return [](const Record& fields, std::string& text) {
      text.append(",\n    ");
      appendJsonObject(text, fields);
    };
  }

  void run(std::string_view rendered, std::size_t records) override {
    if (records == 0) return;
    sink_.write(rendered.substr(records_ == 0 ? 1 : 0));
    records_ += records;
  }

  void end() override {
    closeSection();
    sink_.write("\n}\n");
  }

 private:
  void closeSection() {
    if (sections_ > 0) sink_.write(records_ == 0 ? "]" : "\n  ]");
  }

  Sink& sink_;
  std::size_t sections_ = 0;
  std::size_t records_ = 0;
  std::string text_;
};

}  // namespace

std::unique_ptr<RecordWriter> makeJsonWriter(Sink& sink, WritingParts parts) {
  return std::make_unique<JsonWriter>(sink, parts);
}

}  // namespace deps
