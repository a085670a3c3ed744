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
  explicit JsonLinesWriter(Sink& sink) : sink_(sink) {}

  void begin(const std::vector<std::string>& sections) override { tagged_ = sections.size() > 1; }

  void section(std::string_view name) override {
    kindPrefix_.clear();
    if (!tagged_) return;
    kindPrefix_ = "\"kind\":";
    appendJsonString(kindPrefix_, name);
  }

  void record(const Record& fields) override {
    line_.clear();
    line_.push_back('{');
    line_.append(kindPrefix_);
    for (const Field& field : fields) {
      if (line_.size() > 1) line_.push_back(',');
      appendJsonString(line_, field.name);
      line_.push_back(':');
      appendJsonValue(line_, field.value);
    }
    line_.append("}\n");
    sink_.write(line_);
  }

  void end() override {}

 private:
  Sink& sink_;
  bool tagged_ = false;
  std::string kindPrefix_;
  std::string line_;  // kept between records so that its memory is reused
};

}  // namespace

std::unique_ptr<RecordWriter> makeJsonLinesWriter(Sink& sink) {
  return std::make_unique<JsonLinesWriter>(sink);
}

}  // namespace deps
