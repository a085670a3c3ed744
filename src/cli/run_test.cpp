/*
 * Builds one failure of each of three kinds and checks the text failureReport makes of it, first
 * through the shared helper, which accepts any source place, then for the place itself.
 */
#include "cli/run.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/testing/failure_report.h"
#include "failure.h"

namespace cli {
namespace {

TEST(FailureReport, NamesTheKindThePlaceAndTheMessage) {
  const sqlxref::FileError file("db\\T\\x.sql: No such file or directory");
  const sqlxref::PatternError pattern("Unmatched ')'\nPattern with error: `\\bTotal)` <--HERE-- `\\b`");
  const sqlxref::OutputError output("Enforcement failed");
  expectFailureReport(failureReport(file), "", "file", "db\\T\\x.sql: No such file or directory");
  // This message has two lines, so just the first is compared; the helper also insists that a line
  // feed follows it.
  expectFailureReport(failureReport(pattern), "", "pattern", "Unmatched ')'", MessageMatch::kFirstLine);
  expectFailureReport(failureReport(output), "", "output", "Enforcement failed");
  // The place is the raising source file below src/, with its line.
  const std::string report = failureReport(file);
  EXPECT_TRUE(report.starts_with("sqlxref: file failure at cli/run_test.cpp:")) << report;
}

}  // namespace
}  // namespace cli
