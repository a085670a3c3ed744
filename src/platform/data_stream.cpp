/*
 * Implements DataOutput over a C runtime stream, turning failed writes, flushes and closes into
 * OutputError with the stream's name and the system's text.
 */
#include "platform/data_stream.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "failure.h"

namespace platform {
namespace {

class StreamData final : public DataOutput {
 public:
  StreamData(std::FILE* stream, std::string name, bool owned)
      : stream_(stream), name_(std::move(name)), owned_(owned) {}
  StreamData(const StreamData&) = delete;
  StreamData& operator=(const StreamData&) = delete;
  ~StreamData() override {
    // Reached with an open stream only when finish was not completed; a failed close goes
    // unreported here, since a destructor must not throw.
    if (owned_ && stream_ != nullptr) std::fclose(stream_);
  }

  void write(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) fail();
  }

  void finish() override {
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) fail();
    if (owned_) {
      // Cleared before closing, so that when fclose fails and fail throws, the destructor does not
      // close the stream again.
      std::FILE* stream = std::exchange(stream_, nullptr);
      if (std::fclose(stream) != 0) fail();
    }
  }

 private:
  // The default argument is evaluated at the call, so the error carries the failing line in write
  // or finish.
  [[noreturn]] void fail(std::source_location where = std::source_location::current()) const {
    throw sqlxref::OutputError(name_ + ": " + std::strerror(errno), where);
  }

  std::FILE* stream_;
  std::string name_;
  bool owned_;
};

}  // namespace

std::unique_ptr<DataOutput> streamData(std::FILE* stream, std::string name, bool owned) {
  return std::make_unique<StreamData>(stream, std::move(name), owned);
}

}  // namespace platform
