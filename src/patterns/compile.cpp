// The compiler: syntax tree to program, continuation first.
//
// Each node is compiled knowing the instruction that follows it, so every construct is a few
// instructions wired to a known continuation and nothing is patched afterwards. The preference of a
// construct becomes the order of its split: a greedy repetition prefers another iteration, a lazy one
// prefers to stop, an optional item prefers to be taken, an alternation prefers its left branch.
//
// Counted repetition is expanded: x{n,m} is n copies of x followed by m-n nested optional copies
// (x(x(x)?)?)?, and x{n,} is n copies followed by x*. So a repetition is never "skipped and then taken",
// which is how a backtracking matcher counts too. The parser has bounded the size of the result.
//
// A possessive repetition of one character item is the greedy one whose every way out, short of the
// maximum, passes a notAhead of the same item: only the longest run can leave, so nothing is given back.
#include <cassert>

#include "patterns/program.h"

namespace patterns {
namespace {

class Compiler {
 public:
  explicit Compiler(Program& program) : program_(program) {}

  std::uint32_t compile(const Node& node, std::uint32_t next) {
    switch (node.kind) {
      case Node::Kind::empty:
        return next;
      case Node::Kind::literal:
        return literal(node.characters, next);
      case Node::Kind::charClass: {
        CompiledClass compiled;
        compiled.rule = node.charClass;
        for (char32_t c = 0; c < 128; ++c) {
          if (compiled.rule.contains(c)) compiled.ascii[c >> 6] |= std::uint64_t{1} << (c & 63);
        }
        program_.classes.push_back(std::move(compiled));
        Instruction instruction;
        instruction.op = Op::charClass;
        instruction.arg = static_cast<std::uint32_t>(program_.classes.size() - 1);
        instruction.next = next;
        return emit(instruction);
      }
      case Node::Kind::anyButLineEnd: {
        Instruction instruction;
        instruction.op = Op::anyButLineEnd;
        instruction.next = next;
        return emit(instruction);
      }
      case Node::Kind::assertion: {
        Instruction instruction;
        instruction.op = Op::assertion;
        instruction.assertion = node.assertion;
        instruction.next = next;
        return emit(instruction);
      }
      case Node::Kind::concat:
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
          next = compile(**child, next);
        }
        return next;
      case Node::Kind::alternate: {
        // split(b0, split(b1, ... b_last)): the left branch first.
        std::uint32_t entry = compile(*node.children.back(), next);
        for (auto child = node.children.rbegin() + 1; child != node.children.rend(); ++child) {
          entry = split(compile(**child, next), entry);
        }
        return entry;
      }
      case Node::Kind::capture:
        return save(2 * static_cast<std::uint32_t>(node.group),
                    compile(*node.children[0], save(2 * static_cast<std::uint32_t>(node.group) + 1, next)));
      case Node::Kind::repeat:
        return repeat(node, next);
    }
    return next;
  }

  std::uint32_t save(std::uint32_t slot, std::uint32_t next) {
    Instruction instruction;
    instruction.op = Op::save;
    instruction.arg = slot;
    instruction.next = next;
    return emit(instruction);
  }

  std::uint32_t match() {
    Instruction instruction;
    instruction.op = Op::match;
    return emit(instruction);
  }

 private:
  std::uint32_t emit(const Instruction& instruction) {
    program_.instructions.push_back(instruction);
    return static_cast<std::uint32_t>(program_.instructions.size() - 1);
  }

  std::uint32_t split(std::uint32_t preferred, std::uint32_t other) {
    Instruction instruction;
    instruction.op = Op::split;
    instruction.next = preferred;
    instruction.alt = other;
    return emit(instruction);
  }

  std::uint32_t literal(const std::vector<char32_t>& characters, std::uint32_t next) {
    Instruction instruction;
    instruction.next = next;
    if (characters.size() <= 4) {
      instruction.op = Op::literal;
      instruction.literalCount = static_cast<std::uint8_t>(characters.size());
      for (std::size_t i = 0; i < characters.size(); ++i) instruction.literal[i] = characters[i];
      return emit(instruction);
    }
    Node asClass;
    asClass.kind = Node::Kind::charClass;
    for (char32_t c : characters) asClass.charClass.ranges.push_back({c, c});
    return compile(asClass, next);
  }

  // The test that no further character of a one-character item follows, then next.
  std::uint32_t notAhead(const Node& item, std::uint32_t next) {
    Instruction test = program_.instructions[compile(item, next)];
    program_.instructions.pop_back();
    test.ahead = test.op;
    test.op = Op::notAhead;
    return emit(test);
  }

  std::uint32_t repeat(const Node& node, std::uint32_t next) {
    const Node& body = *node.children[0];
    std::uint32_t entry = next;
    const std::uint32_t leave = node.possessive && node.max != node.min ? notAhead(body, next) : next;
    if (node.max < 0) {
      // loop: split(body -> loop, leave), preferring the body when greedy.
      const std::uint32_t loop = split(0, 0);
      const std::uint32_t bodyEntry = compile(body, loop);
      Instruction& instruction = program_.instructions[loop];
      instruction.next = node.greedy ? bodyEntry : leave;
      instruction.alt = node.greedy ? leave : bodyEntry;
      entry = loop;
    } else {
      for (int i = node.min; i < node.max; ++i) {
        const std::uint32_t taken = compile(body, entry);
        entry = node.greedy ? split(taken, leave) : split(leave, taken);
      }
    }
    for (int i = 0; i < node.min; ++i) entry = compile(body, entry);
    return entry;
  }

  Program& program_;
};

constexpr std::size_t kMaxProgramForFirstRead = 1024;

// Follows the instructions that consume nothing (split, save) from pc to the characters a way
// can take first.
FirstRead firstReadFrom(const Program& program, std::uint32_t pc, std::vector<char>& seen) {
  FirstRead read;
  read.ascii[0] = read.ascii[1] = 0;
  read.mustConsume = true;
  std::fill(seen.begin(), seen.end(), 0);
  std::vector<std::uint32_t> stack{pc};
  while (!stack.empty()) {
    const std::uint32_t at = stack.back();
    stack.pop_back();
    if (seen[at]) continue;
    seen[at] = 1;
    const Instruction& instruction = program.instructions[at];
    switch (instruction.op) {
      case Op::literal:
        for (std::uint8_t i = 0; i < instruction.literalCount; ++i) {
          const char32_t c = instruction.literal[i];
          if (c < 128) read.ascii[c >> 6] |= std::uint64_t{1} << (c & 63);
        }
        break;
      case Op::charClass:
        read.ascii[0] |= program.classes[instruction.arg].ascii[0];
        read.ascii[1] |= program.classes[instruction.arg].ascii[1];
        break;
      case Op::anyButLineEnd:
        read.ascii[0] |= ~((std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\r'));
        read.ascii[1] = ~std::uint64_t{0};
        break;
      case Op::split:
        stack.push_back(instruction.alt);
        stack.push_back(instruction.next);
        break;
      case Op::save:
        stack.push_back(instruction.next);
        break;
      case Op::assertion:
      case Op::notAhead:
      case Op::match:
        return FirstRead{};
    }
  }
  return read;
}

bool beginsAtStartOfText(const Node& node) {
  if (node.kind == Node::Kind::assertion) return node.assertion == Assertion::beginText;
  if (node.kind == Node::Kind::concat) return beginsAtStartOfText(*node.children.front());
  if (node.kind == Node::Kind::capture) return beginsAtStartOfText(*node.children.front());
  return false;
}

}  // namespace

std::unique_ptr<Program> compileProgram(const Syntax& syntax) {
  auto program = std::make_unique<Program>();
  program->groupCount = syntax.groupCount;
  program->instructions.reserve(programSize(*syntax.root) + 4);
  Compiler compiler(*program);
  const std::uint32_t end = compiler.save(1, compiler.match());
  program->start = compiler.save(0, compiler.compile(*syntax.root, end));
  program->anchoredAtStart = beginsAtStartOfText(*syntax.root);
  if (program->instructions.size() <= kMaxProgramForFirstRead) {
    std::vector<char> seen(program->instructions.size());
    for (std::uint32_t pc = 0; pc < program->instructions.size(); ++pc) {
      program->firstRead.push_back(firstReadFrom(*program, pc, seen));
    }
  }
  if (!program->anchoredAtStart) program->prefilter = literalPrefilterFor(*syntax.root);
  return program;
}

}  // namespace patterns
