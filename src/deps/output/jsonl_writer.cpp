// JSON Lines: one compact object per record per line, its fields in their fixed order. The objects are
// plain, as list commands of this kind emit them (no {"type":...,"data":...} envelope), so that a line
// pipes straight into jq or a JSON reader. When a command emits more than one section, each object
// starts with a "kind" field naming its section, so that the lines can be told apart.
#include <string>

#include "deps/output/json_text.h"
#include "deps/output/record_formats.h"

namespace deps {
namespace {

class JsonLinesWriter final : public RecordWriter {
 public:
  JsonLinesWriter(Sink& sink, WritingParts parts) : RecordWriter(parts), sink_(sink) {}

  void begin(const std::vector<std::string>& sections) override { tagged_ = sections.size() > 1; }

  void section(std::string_view name) override {
    kindPrefix_.clear();
    if (!tagged_) return;
    kindPrefix_ = "\"kind\":";
    appendJsonString(kindPrefix_, name);
  }

  void record(const Record& fields) override {
    line_.clear();
    appendLine(line_, fields);
    sink_.write(line_);
  }

  // Each line stands alone, so runs are rendered apart and joined as they are.
  RecordRender stream(const Record&, const std::vector<std::size_t>&) override {
    return [this](const Record& fields, std::string& text) { appendLine(text, fields); };
  }

  void run(std::string_view rendered, std::size_t) override { sink_.write(rendered); }

  void end() override {}

 private:
  void appendLine(std::string& out, const Record& fields) const {
    const std::size_t start = out.size();
    out.push_back('{');
    out.append(kindPrefix_);
    for (const Field& field : fields) {
      if (out.size() > start + 1) out.push_back(',');
      appendJsonString(out, field.name);
      out.push_back(':');
      appendJsonValue(out, field.value);
    }
    out.append("}\n");
  }

  Sink& sink_;
  bool tagged_ = false;
  std::string kindPrefix_;
  std::string line_;  // kept between records so that its memory is reused
};

}  // namespace

std::unique_ptr<RecordWriter> makeJsonLinesWriter(Sink& sink, WritingParts parts) {
  return std::make_unique<JsonLinesWriter>(sink, parts);
}

}  // namespace deps
