// Where a command's data goes: standard output or a file, byte for byte (no line-end translation on
// any platform, so that a CSV's CR LF and a JSON document come out exactly as written).
#pragma once

#include <memory>
#include <string_view>

namespace platform {

class DataOutput {
 public:
  virtual ~DataOutput() = default;
  // Raises OutputError "PATH: SYSTEM TEXT" (or "standard output: SYSTEM TEXT") when the bytes cannot
  // all be written.
  virtual void write(std::string_view bytes) = 0;
  // Flushes and, for a file, closes; raises as write does. Nothing may be written after it.
  virtual void finish() = 0;
};

// Standard output, switched to binary mode where the runtime translates line ends.
std::unique_ptr<DataOutput> standardOutputData();

// Creates the file, or empties it. Raises FileError "PATH: SYSTEM TEXT" when it cannot be opened for
// writing, and MalformedTextError when the path is not valid UTF-8.
std::unique_ptr<DataOutput> dataFile(std::string_view path);

}  // namespace platform
