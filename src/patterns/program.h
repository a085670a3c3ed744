// The compiled form of a pattern: a program of instructions for the matchers, in the manner of Thompson's
// construction. Internal to the engine.
//
// Each instruction either consumes one character (literal, class, any-but-line-end), consumes nothing
// (split, save, assertion) or ends a match. A split's `next` is its preferred branch and `alt` the
// other, so the order in which a backtracking matcher would try the ways is written into the program
// and every matcher reads priorities from it alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "patterns/prefilter.h"
#include "patterns/syntax.h"

namespace patterns {

enum class Op : std::uint8_t {
  literal,
  charClass,
  anyButLineEnd,
  split,
  save,
  assertion,
  notAhead,
  match
};

// notAhead consumes nothing and holds at the end of the subject or where the character there is not
// one that its `ahead` (a literal, class or any-but-line-end, with this instruction's operands) takes: it
// ends a possessive run.
struct Instruction {
  Op op = Op::match;
  Op ahead = Op::match;  // notAhead: the consuming instruction it tests
  Assertion assertion = Assertion::beginText;
  std::uint8_t literalCount = 0;  // literal: how many of `literal` are used
  std::uint32_t next = 0;         // the instruction after this one; a split's preferred branch
  std::uint32_t alt = 0;          // split: the other branch
  std::uint32_t arg = 0;          // save: the slot; charClass: index into Program::classes
  char32_t literal[4] = {};       // literal: the characters it matches
};

// A class as the matchers test it: a bitmap for ASCII, the full rule above it.
struct CompiledClass {
  std::uint64_t ascii[2] = {0, 0};
  CharClass rule;

  bool contains(char32_t codePoint) const {
    if (codePoint < 128) return (ascii[codePoint >> 6] >> (codePoint & 63)) & 1;
    return rule.contains(codePoint);
  }
};

// What a way from an instruction can read first, so that a matcher may skip a way bound to fail at once.
// Only ASCII is told apart: a byte above 0x7F is never a reason to skip.
struct FirstRead {
  std::uint64_t ascii[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};  // ASCII characters it may take first
  // Every way from the instruction takes a character before any assertion or the match; when false,
  // nothing may be skipped.
  bool mustConsume = false;
};

struct Program {
  std::vector<Instruction> instructions;
  std::vector<FirstRead> firstRead;  // per instruction; empty for programs too large to be worth it
  std::vector<CompiledClass> classes;
  std::uint32_t start = 0;
  int groupCount = 0;  // not counting group 0
  // Every match begins at the start of the subject (the pattern opens with ^ or \A).
  bool anchoredAtStart = false;
  // The literal run the pattern begins with, when it has one; the search starts only where it occurs.
  std::unique_ptr<const LiteralPrefilter> prefilter;

  std::size_t slotCount() const { return 2 * (static_cast<std::size_t>(groupCount) + 1); }
};

// Whether a character-taking instruction, read as op (its own, or the one it looks ahead with), takes c.
inline bool takesCharacter(const Program& program, Op op, const Instruction& instruction, char32_t c) {
  switch (op) {
    case Op::literal:
      for (std::uint8_t i = 0; i < instruction.literalCount; ++i) {
        if (instruction.literal[i] == c) return true;
      }
      return false;
    case Op::charClass:
      return program.classes[instruction.arg].contains(c);
    case Op::anyButLineEnd:
      return c != U'\n' && c != U'\r';
    default:
      return false;
  }
}

// Compiles a syntax tree. The parser has already bounded the size.
std::unique_ptr<Program> compileProgram(const Syntax& syntax);

}  // namespace patterns
