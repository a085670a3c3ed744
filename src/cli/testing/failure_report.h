// Checks of the failure report that ends a run (cli::failureReport), for unit and end-to-end tests alike.
// The source place it names is not pinned: it moves whenever the code above the raise does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace cli {

// How much of a failure's message a test pins: all of it; only its start, where the rest is the
// operating system's wording (one line); or its whole first line, where a second line follows (the
// pattern engine's location line).
enum class MessageMatch { kWhole, kStart, kFirstLine };

// out is exactly before, then "sqlxref: KIND failure at FILE:LINE: MESSAGE\n" for any FILE:LINE.
inline void expectFailureReport(std::string_view out, std::string_view before, std::string_view kind,
                                std::string_view message, MessageMatch match = MessageMatch::kWhole) {
  ASSERT_TRUE(out.starts_with(before)) << out.substr(0, 300);
  const std::string_view report = out.substr(before.size());
  const std::string head = "sqlxref: " + std::string(kind) + " failure at ";
  ASSERT_TRUE(report.starts_with(head)) << report.substr(0, 300);
  const std::size_t place = head.size();
  const std::size_t messageAt = report.find(": ", place);
  ASSERT_NE(messageAt, std::string_view::npos) << report.substr(0, 300);
  const std::string_view sourcePlace = report.substr(place, messageAt - place);
  EXPECT_NE(sourcePlace.find(':'), std::string_view::npos) << "no FILE:LINE in " << report.substr(0, 300);
  const std::string_view shown = report.substr(messageAt + 2);
  ASSERT_TRUE(shown.ends_with('\n')) << report.substr(0, 300);
  const std::string_view shownMessage = shown.substr(0, shown.size() - 1);
  switch (match) {
    case MessageMatch::kWhole:
      EXPECT_EQ(shownMessage, message);
      break;
    case MessageMatch::kStart:
      EXPECT_TRUE(shownMessage.starts_with(message)) << shownMessage;
      EXPECT_EQ(std::count(shownMessage.begin(), shownMessage.end(), '\n'), 0) << shownMessage;
      break;
    case MessageMatch::kFirstLine: {
      const std::size_t lineEnd = shownMessage.find('\n');
      ASSERT_NE(lineEnd, std::string_view::npos) << shownMessage.substr(0, 300);
      EXPECT_EQ(shownMessage.substr(0, lineEnd), message);
      break;
    }
  }
}

}  // namespace cli
