// The bounded backtracker: depth-first search over (instruction, position) with a visited set.
//
// A backtracker tries the ways of matching one after another in priority order and takes the first that
// reaches the match instruction, which is by definition the answer the Pike VM computes. Left alone it
// can take exponential time; but without backreferences, whether a way succeeds from instruction i at
// position p does not depend on how it got there, so a pair (i, p) that has been tried once and failed
// need never be tried again. One bit per pair bounds the work to O(program size x subject length), as
// for the VM, with a far smaller constant: no thread lists, no copying of captures, one undo record per
// capture written. The visited set is kept across start positions too, since a pair that failed from an
// earlier start fails from a later one. The bits cost memory in proportion to the subject, so this
// matcher serves only short subjects (paths, above all), and findFirst sends longer ones to the VM.
//
// Two shortcuts change the time only. A way pushed for later that must take a character first, and
// cannot take the ASCII character that stands there (or stands at the end), is not pushed: it would
// fail at once, decoding nothing new. And the loop of a greedy .* runs without going round the
// dispatch; it is the bulk of the script path pattern's work.
//
// Decoding follows subject.h: it decodes the characters that the ways it tries read, which are the
// characters the VM's live threads read, and starts only where the VM would (every position, or the
// prefilter's places). Decoded characters are remembered per position, so each is decoded once.
#include <limits>

#include "patterns/engines.h"
#include "patterns/subject.h"

namespace patterns {
namespace {

constexpr std::size_t kMaxVisitedBits = 256 * 1024;
constexpr std::size_t kMaxSubject = 1024;
constexpr std::size_t kUnset = std::numeric_limits<std::size_t>::max();

class Backtracker {
 public:
  Backtracker(const Program& program, std::string_view subject, const LiteralPrefilter* prefilter,
              MatcherMemory& memory)
      : program_(program),
        text_(subject),
        prefilter_(prefilter),
        stride_(subject.size() + 1),
        scratch_(&memory) {
    const std::size_t bits = program.instructions.size() * stride_;
    scratch_->visited.assign((bits + 63) / 64, 0);
    scratch_->decoded.assign(stride_, 0);
    scratch_->captures.assign(program.slotCount(), kUnset);
    if (scratch_->backtrackJobs.size() < bits + 1) scratch_->backtrackJobs.resize(bits + 1);
    visited_ = scratch_->visited.data();
    decoded_ = scratch_->decoded.data();
  }

  // Searches from position first: 0, or the prefilter's first place.
  std::optional<MatchResult> run(std::size_t first) {
    const std::size_t end = text_.size();
    std::size_t p = first;
    while (true) {
      if (tryFrom(p)) return result();
      if (prefilter_ != nullptr) {
        p = prefilter_->find(text_, p + 1);
        if (p == std::string_view::npos) return std::nullopt;
        continue;
      }
      if (program_.anchoredAtStart || p == end) return std::nullopt;
      p += at(p).length;
    }
  }

  // The Reader of assertionHolds.
  text::DecodedCharacter at(std::size_t p) {
    const auto byte = static_cast<unsigned char>(text_[p]);
    if (byte < 0x80) return {byte, 1};
    std::uint32_t& entry = decoded_[p];
    if (entry == 0) {
      const text::DecodedCharacter character = characterAt(text_, p);
      entry = static_cast<std::uint32_t>(character.codePoint) |
              static_cast<std::uint32_t>(character.length << 24);
      return character;
    }
    return {static_cast<char32_t>(entry & 0xFFFFFF), entry >> 24};
  }
  text::DecodedCharacter before(std::size_t p) { return characterBefore(text_, p); }

 private:
  // The memory's decoded holds code point | length << 24, 0 while not decoded; its backtrackJobs are a
  // stack of fixed size.
  using Job = MatcherJob;
  static constexpr std::uint32_t kExplore = std::numeric_limits<std::uint32_t>::max();

  bool accepts(const Instruction& instruction, char32_t c) const {
    return accepts(instruction.op, instruction, c);
  }

  bool accepts(Op op, const Instruction& instruction, char32_t c) const {
    return takesCharacter(program_, op, instruction, c);
  }

  bool visited(std::uint32_t pc, std::size_t p) const {
    const std::size_t bit = pc * stride_ + p;
    return (visited_[bit >> 6] >> (bit & 63)) & 1;
  }

  // Whether every way from pc fails at p at once, on an ASCII character it cannot take or at the end,
  // with nothing decoded that is not decoded already. Skipping such a way changes nothing but the time.
  bool failsAtOnce(std::uint32_t pc, std::size_t p) const {
    if (program_.firstRead.empty()) return false;
    const FirstRead& read = program_.firstRead[pc];
    if (!read.mustConsume) return false;
    if (p == text_.size()) return true;
    const auto byte = static_cast<unsigned char>(text_[p]);
    return byte < 0x80 && ((read.ascii[byte >> 6] >> (byte & 63)) & 1) == 0;
  }

  // Marks (pc, p) visited; false when it was already.
  bool visit(std::uint32_t pc, std::size_t p) {
    const std::size_t bit = pc * stride_ + p;
    std::uint64_t& word = visited_[bit >> 6];
    const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    if ((word & mask) != 0) return false;
    word |= mask;
    return true;
  }

  bool tryFrom(std::size_t start) {
    // Every pair marked pushes at most one job, so the stack never outgrows the visited set.
    Job* const jobs = scratch_->backtrackJobs.data();
    std::size_t* const captures = scratch_->captures.data();
    const Instruction* const instructions = program_.instructions.data();
    const std::size_t end = text_.size();
    std::size_t top = 0;
    jobs[top++] = {program_.start, kExplore, start};
    while (top > 0) {
      const Job job = jobs[--top];
      if (job.slot != kExplore) {
        captures[job.slot] = job.value;
        continue;
      }
      std::uint32_t pc = job.pc;
      std::size_t p = job.value;
      if (!visit(pc, p)) continue;
      // Follow the preferred way until it fails or meets a pair tried before. A pair is marked when it
      // is reached, not when it is pushed, so that a way of higher priority reaching it first takes it.
      while (true) {
        const Instruction& instruction = instructions[pc];
        switch (instruction.op) {
          case Op::match:
            return true;
          case Op::anyButLineEnd:
          case Op::literal:
          case Op::charClass: {
            if (p == end) goto failed;
            const text::DecodedCharacter character = at(p);
            if (!accepts(instruction, character.codePoint)) goto failed;
            p += character.length;
            break;
          }
          case Op::split: {
            const Instruction& preferred = instructions[instruction.next];
            if (preferred.op == Op::anyButLineEnd && preferred.next == pc) {
              // A greedy .* or the loop of .+: the same steps as going round the switch, but faster. The
              // compiler reaches a loop's body only from its split, so marking the split is enough.
              while (true) {
                if (!failsAtOnce(instruction.alt, p) && !visited(instruction.alt, p)) {
                  jobs[top++] = {instruction.alt, kExplore, p};
                }
                if (p == end) goto failed;
                const text::DecodedCharacter character = at(p);
                if (character.codePoint == U'\n' || character.codePoint == U'\r') goto failed;
                p += character.length;
                if (!visit(pc, p)) goto failed;
              }
            }
            if (!visited(instruction.alt, p) && !failsAtOnce(instruction.alt, p)) {
              jobs[top++] = {instruction.alt, kExplore, p};
            }
            break;
          }
          case Op::save:
            jobs[top++] = {0, instruction.arg, captures[instruction.arg]};
            captures[instruction.arg] = p;
            break;
          case Op::assertion:
            if (!assertionHolds(instruction.assertion, text_, p, *this)) goto failed;
            break;
          case Op::notAhead:
            if (p != end && accepts(instruction.ahead, instruction, at(p).codePoint)) goto failed;
            break;
        }
        pc = instruction.next;
        if (!visit(pc, p)) break;
      }
    failed:;
    }
    return false;
  }

  MatchResult result() const {
    const std::vector<std::size_t>& captures = scratch_->captures;
    MatchResult match;
    match.groups.resize(static_cast<std::size_t>(program_.groupCount) + 1);
    for (std::size_t group = 0; group < match.groups.size(); ++group) {
      const std::size_t begin = captures[2 * group], finish = captures[2 * group + 1];
      if (begin != kUnset && finish != kUnset) match.groups[group] = {begin, finish, true};
    }
    return match;
  }

  const Program& program_;
  std::string_view text_;
  const LiteralPrefilter* prefilter_;
  std::size_t stride_;
  MatcherMemory* scratch_;
  std::uint64_t* visited_ = nullptr;
  std::uint32_t* decoded_ = nullptr;
};

}  // namespace

bool bitStateFits(const Program& program, std::size_t subjectSize) {
  return subjectSize <= kMaxSubject && program.instructions.size() * (subjectSize + 1) <= kMaxVisitedBits;
}

std::optional<MatchResult> searchBitState(const Program& program, std::string_view subject,
                                          const LiteralPrefilter* prefilter, MatcherMemory* memory) {
  std::size_t first = 0;
  if (prefilter != nullptr) {
    first = prefilter->find(subject, 0);
    if (first == std::string_view::npos) return std::nullopt;
  }
  if (memory == nullptr) {
    // Reused by the thread's next search: paths come by the hundred thousand.
    static thread_local MatcherMemory own;
    memory = &own;
  }
  return Backtracker(program, subject, prefilter, *memory).run(first);
}

}  // namespace patterns
