/*
 * Checks that the block scans picked for this CPU and the portable ones give equal masks on random
 * blocks, then holds the portable ones to fixed masks, the only real check where SSE2 is absent
 * and both names mean the same code.
 */
#include "patterns/byte_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace patterns::blocks {
namespace {

// Blocks of every kind of byte the scans meet: word characters, punctuation, the bytes next to the
// ranges' edges, and bytes above 0x7F.
std::string randomBlock(std::mt19937& random) {
  // Three of these 21 bytes are not ASCII, so about one block in twelve, (18/21)^16, yields a word
  // mask.
  static const std::string kBytes = "azAZ09_@[`{/:\x7F\x80\xC3\xFF \r\n.";
  std::string block(kBlock, ' ');
  for (char& byte : block) byte = kBytes[random() % kBytes.size()];
  return block;
}

TEST(ByteBlocks, TheCpuAndThePortableTwinAgree) {
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    const std::string block = randomBlock(random);
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    EXPECT_EQ(asciiWordMask(block.data()), portable::asciiWordMask(block.data()));
    const std::size_t count = 1 + random() % 4;
    // The first needle comes from the block, so something always matches; entries past count must
    // not count as needles.
    const std::array<unsigned char, 4> needles{bytes[random() % kBlock], bytes[random() % kBlock], '_', 0xC3};
    EXPECT_EQ(Needles(needles, count).matching(bytes), portable::Needles(needles, count).matching(bytes));
  }
}

TEST(ByteBlocks, PortableTwinAnswersByByte) {
  EXPECT_EQ(portable::asciiWordMask("a_Z9 .-[`{@/:\r\nb"), 0x800Fu);
  EXPECT_EQ(portable::asciiWordMask("abcdefghijklmno\x80"), std::nullopt);
  // y at 1, 5 and 15 and A at 4 set bits 0x8032.
  const std::string block = "xyxxAyxxxxxxxxxy";
  EXPECT_EQ(
      portable::Needles({'y', 'A', 0, 0}, 2).matching(reinterpret_cast<const unsigned char*>(block.data())),
      0x8032u);
}

}  // namespace
}  // namespace patterns::blocks
