// The failures sqlxref raises. Each kind carries the message exactly as the user is to read it and the
// place where it was raised; only the handler at the top of the program catches them.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <utility>

namespace sqlxref {

class Failure : public std::exception {
 public:
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  const std::source_location& where() const noexcept { return where_; }
  // One word naming the kind of failure, for the failure report.
  virtual const char* kind() const noexcept = 0;

 protected:
  Failure(std::string message, std::source_location where) : message_(std::move(message)), where_(where) {}

 private:
  std::string message_;
  std::source_location where_;
};

// The command line cannot be understood.
class UsageError final : public Failure {
 public:
  explicit UsageError(std::string message, std::source_location where = std::source_location::current())
      : Failure(std::move(message), where) {}
  const char* kind() const noexcept override { return "usage"; }
};

// A file or directory cannot be examined or read.
class FileError final : public Failure {
 public:
  explicit FileError(std::string message, std::source_location where = std::source_location::current())
      : Failure(std::move(message), where) {}
  const char* kind() const noexcept override { return "file"; }
};

// Text that cannot be decoded: malformed UTF-8, or a UTF-16 payload of odd length.
class MalformedTextError final : public Failure {
 public:
  explicit MalformedTextError(std::string message,
                              std::source_location where = std::source_location::current())
      : Failure(std::move(message), where) {}
  const char* kind() const noexcept override { return "text"; }
};

// An object name or other pattern text that does not compile.
class PatternError final : public Failure {
 public:
  explicit PatternError(std::string message, std::source_location where = std::source_location::current())
      : Failure(std::move(message), where) {}
  const char* kind() const noexcept override { return "pattern"; }
};

// Standard output or standard error refused what was written to it.
class OutputError final : public Failure {
 public:
  explicit OutputError(std::string message, std::source_location where = std::source_location::current())
      : Failure(std::move(message), where) {}
  const char* kind() const noexcept override { return "output"; }
};

}  // namespace sqlxref
