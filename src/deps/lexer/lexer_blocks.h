// Sixteen bytes at a time: the lexer's only CPU-specific code. The lexer asks two questions of a block
// of 16 bytes: which bytes are of the classes its runs are made of (ASCII identifier bytes, blanks, CR,
// LF), and which are stops for a body (one of four bytes, or 0x80 and up). SSE2 (every x86-64) answers
// each with a few vector instructions, and the portable twin, always compiled so that a test holds the
// two together, answers them with plain loops on every other CPU. Internal to the lexer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace deps::blocks {

inline constexpr std::size_t kBlock = 16;

// Bit i stands for byte i of the block.
struct ClassMasks {
  std::uint32_t identifier = 0;  // ASCII letter, digit, _, @, # or $
  std::uint32_t blank = 0;       // space, tab, vertical tab, form feed, CR or LF
  std::uint32_t cr = 0;
  std::uint32_t lf = 0;

  bool operator==(const ClassMasks&) const = default;
};

namespace portable {

inline ClassMasks classMasks(const char* block) {
  ClassMasks masks;
  for (std::size_t i = 0; i < kBlock; ++i) {
    const auto byte = static_cast<unsigned char>(block[i]);
    const std::uint32_t bit = std::uint32_t{1} << i;
    const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    if (letter || (byte >= '0' && byte <= '9') || byte == '_' || byte == '@' || byte == '#' || byte == '$') {
      masks.identifier |= bit;
    }
    if (byte == ' ' || byte == '\t' || byte == '\v' || byte == '\f' || byte == '\r' || byte == '\n') {
      masks.blank |= bit;
    }
    if (byte == '\r') masks.cr |= bit;
    if (byte == '\n') masks.lf |= bit;
  }
  return masks;
}

// Bit i is set when byte i is one of four stop bytes or 0x80 or more (a byte that needs decoding).
class Stops {
 public:
  explicit Stops(const std::array<char, 4>& bytes) : bytes_(bytes) {}
  std::uint32_t matching(const char* block) const {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      const bool stop = block[i] == bytes_[0] || block[i] == bytes_[1] || block[i] == bytes_[2] ||
                        block[i] == bytes_[3] || static_cast<unsigned char>(block[i]) >= 0x80;
      if (stop) mask |= std::uint32_t{1} << i;
    }
    return mask;
  }

 private:
  std::array<char, 4> bytes_;
};

}  // namespace portable

#if defined(__SSE2__)

namespace sse2 {

inline __m128i load(const char* block) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
}

inline std::uint32_t maskOf(__m128i bytes) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
}

// Bytes in [low, high]: moved so that low lands on -128, the range is what a signed compare finds below
// -128 + its width. One add and one compare, where two compares of the bounds would need a third op.
inline __m128i within(__m128i bytes, unsigned char low, unsigned char high) {
  const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - low)));
  return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(-128 + (high - low) + 1)), moved);
}

inline ClassMasks classMasks(const char* block) {
  const __m128i bytes = load(block);
  const auto equals = [&bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  // Setting bit 5 folds A-Z onto a-z.
  const __m128i letter = within(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z');
  const __m128i identifier =
      _mm_or_si128(_mm_or_si128(letter, within(bytes, '0', '9')),
                   _mm_or_si128(within(bytes, '#', '$'), _mm_or_si128(equals('_'), equals('@'))));
  // Tab, LF, vertical tab, form feed and CR are the bytes 9 to 13.
  const __m128i blank = _mm_or_si128(within(bytes, '\t', '\r'), equals(' '));
  return {maskOf(identifier), maskOf(blank), maskOf(equals('\r')), maskOf(equals('\n'))};
}

class Stops {
 public:
  explicit Stops(const std::array<char, 4>& bytes) {
    for (std::size_t i = 0; i < 4; ++i) stops_[i] = _mm_set1_epi8(bytes[i]);
  }
  std::uint32_t matching(const char* block) const {
    const __m128i bytes = load(block);
    const __m128i equal =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, stops_[0]), _mm_cmpeq_epi8(bytes, stops_[1])),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, stops_[2]), _mm_cmpeq_epi8(bytes, stops_[3])));
    // The high bit of each byte is what movemask takes: the bytes of 0x80 and up come for free.
    return maskOf(_mm_or_si128(equal, bytes));
  }

 private:
  __m128i stops_[4];
};

}  // namespace sse2

using sse2::classMasks;
using sse2::Stops;

#else

using portable::classMasks;
using portable::Stops;

#endif

}  // namespace deps::blocks
