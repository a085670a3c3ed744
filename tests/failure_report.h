// Checks of the failure report that ends a run, for tests that cannot pin the source place it names.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace e2e {

// How much of a failure's message a test pins: all of it, or only its start where the rest is the
// operating system's or the pattern engine's wording.
enum class MessageMatch { kWhole, kStart };

// out is exactly before, then "sqlxref: KIND failure at FILE:LINE: MESSAGE\n" for any FILE:LINE.
inline void expectFailureReport(std::string_view out, std::string_view before, std::string_view kind,
                                std::string_view message, MessageMatch match = MessageMatch::kWhole) {
  ASSERT_TRUE(out.starts_with(before)) << out;
  const std::string_view report = out.substr(before.size());
  const std::string head = "sqlxref: " + std::string(kind) + " failure at ";
  ASSERT_TRUE(report.starts_with(head)) << report;
  const std::size_t place = head.size();
  const std::size_t messageAt = report.find(": ", place);
  ASSERT_NE(messageAt, std::string_view::npos) << report;
  const std::string_view sourcePlace = report.substr(place, messageAt - place);
  EXPECT_NE(sourcePlace.find(':'), std::string_view::npos) << "no FILE:LINE in " << report;
  const std::string_view shown = report.substr(messageAt + 2);
  ASSERT_TRUE(shown.ends_with('\n')) << report;
  const std::string_view shownMessage = shown.substr(0, shown.size() - 1);
  if (match == MessageMatch::kWhole) {
    EXPECT_EQ(shownMessage, message);
  } else {
    EXPECT_TRUE(shownMessage.starts_with(message)) << shownMessage;
    EXPECT_EQ(std::count(shownMessage.begin(), shownMessage.end(), '\n'), 0) << shownMessage;
  }
}

}  // namespace e2e
