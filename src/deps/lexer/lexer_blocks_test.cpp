#include "deps/lexer/lexer_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace deps::blocks {
namespace {

// Blocks of the bytes the masks tell apart and their neighbours at every range's edge: the bytes around
// #$, the digits, @A-Z, _ and a-z, every blank and control byte, and bytes above 0x7F.
std::string randomBlock(std::mt19937& random) {
  static const std::string kBytes =
      std::string("\"#$%/09:?@AZ[\\]^_`az{\x7F\x80\xBF\xC3\xFF \t\n\v\f\r\x08\x0E\x1F'-*.") + '\0';
  std::string block(kBlock, ' ');
  for (char& byte : block) byte = kBytes[random() % kBytes.size()];
  return block;
}

TEST(LexerBlocks, TheCpuAndThePortableTwinAgree) {
  std::mt19937 random(9);
  for (int round = 0; round < 20000; ++round) {
    const std::string block = randomBlock(random);
    EXPECT_EQ(classMasks(block.data()), portable::classMasks(block.data()));
    const std::array<char, 4> stops{block[random() % kBlock], block[random() % kBlock], '\r', '\n'};
    EXPECT_EQ(Stops(stops).matching(block.data()), portable::Stops(stops).matching(block.data()));
  }
}

TEST(LexerBlocks, PortableTwinAnswersByByte) {
  const std::string block = std::string("a_Z9$#@ \t\r\n\v\f`[\x80", kBlock);
  const ClassMasks masks = portable::classMasks(block.data());
  EXPECT_EQ(masks.identifier, 0x007Fu);
  EXPECT_EQ(masks.blank, 0x1F80u);
  EXPECT_EQ(masks.cr, 0x0200u);
  EXPECT_EQ(masks.lf, 0x0400u);
  EXPECT_EQ(portable::Stops({'[', '[', '[', '['}).matching(block.data()), 0xC000u);
}

}  // namespace
}  // namespace deps::blocks
