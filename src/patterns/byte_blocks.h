// Sixteen bytes at a time: the engine's only CPU-specific code. The scans of the prefilter and the
// literal set ask two questions of a block of 16 bytes; SSE2 (every x86-64) answers them with a few
// vector instructions, and the portable twin, always compiled so that a test holds the two together,
// answers them with plain loops on every other CPU. Internal to the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace patterns::blocks {

inline constexpr std::size_t kBlock = 16;

namespace portable {

// Bit i is set when byte i of the 16 at bytes is one of the needles.
class Needles {
 public:
  Needles(const std::array<unsigned char, 4>& bytes, std::size_t count) : bytes_(bytes), count_(count) {}
  std::uint32_t matching(const unsigned char* block) const {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      for (std::size_t n = 0; n < count_; ++n) {
        if (block[i] == bytes_[n]) mask |= std::uint32_t{1} << i;
      }
    }
    return mask;
  }

 private:
  std::array<unsigned char, 4> bytes_;
  std::size_t count_;
};

// Bit i is set when byte i of the 16 at bytes is an ASCII word character; nothing when any byte is not
// ASCII.
inline std::optional<std::uint32_t> asciiWordMask(const char* block) {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    const auto byte = static_cast<unsigned char>(block[i]);
    if (byte >= 0x80) return std::nullopt;
    const unsigned char letter = byte | 0x20;
    if ((letter >= 'a' && letter <= 'z') || (byte >= '0' && byte <= '9') || byte == '_') {
      mask |= std::uint32_t{1} << i;
    }
  }
  return mask;
}

}  // namespace portable

#if defined(__SSE2__)

namespace sse2 {

class Needles {
 public:
  // Fewer than four needles repeat the first: four compares always cost less than a loop on the count.
  Needles(const std::array<unsigned char, 4>& bytes, std::size_t count) {
    for (std::size_t i = 0; i < 4; ++i)
      needles_[i] = _mm_set1_epi8(static_cast<char>(bytes[i < count ? i : 0]));
  }
  std::uint32_t matching(const unsigned char* block) const {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i equal =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, needles_[0]), _mm_cmpeq_epi8(bytes, needles_[1])),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, needles_[2]), _mm_cmpeq_epi8(bytes, needles_[3])));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(equal));
  }

 private:
  __m128i needles_[4];
};

inline std::optional<std::uint32_t> asciiWordMask(const char* block) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  if (_mm_movemask_epi8(bytes) != 0) return std::nullopt;
  auto within = [](__m128i value, char low, char span) {
    const __m128i offset = _mm_sub_epi8(value, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(span)), offset);
  };
  const __m128i letter = within(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z' - 'a');
  const __m128i digit = within(bytes, '0', '9' - '0');
  const __m128i underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), underscore)));
}

}  // namespace sse2

using sse2::asciiWordMask;
using sse2::Needles;

#else

using portable::asciiWordMask;
using portable::Needles;

#endif

}  // namespace patterns::blocks
