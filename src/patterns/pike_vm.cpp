// The Pike VM: all ways of matching run side by side over the subject, one character at a time.
//
// Like Thompson's machine, it keeps a list of threads, each a program counter, and advances all of them
// over one character before looking at the next; two threads at the same instruction and position have
// the same future, so only the first is kept and the list never holds more threads than the program
// has instructions. Time is O(subject length x program size) whatever the pattern: no name can make a
// search exponential or quadratic.
//
// Like Pike's, it carries captures with every thread and keeps the list in priority order: the order in
// which a backtracking matcher would try the ways (a split's preferred branch first; an earlier start
// before a later one). When a thread reaches the match instruction, every thread after it in the list
// is lower in priority and is cut at once, before it reads anything; the threads before it go on, and
// one of them matching later replaces the match. So the result is the leftmost match and, of the ways
// from that start, the one a backtracker finds first, with its captures. A way that comes back to an
// instruction at the same position without consuming (an empty iteration of a loop) is cut there too,
// as a backtracker that never repeats a step at one position would cut it.
//
// Decoding follows subject.h exactly: a character is decoded only when a live thread must read it or
// an assertion must look at it. New threads start at every position while no match is in hand, or,
// with a prefilter, only at the places it reports; while no thread is alive the VM jumps straight to
// the next such place, so the bytes in between are never decoded. The character before a place it
// jumped to is decoded backward when a \b there needs it; a character the VM stepped over is remembered
// instead. A thread that begins at a place sees the same characters whether or not others are running,
// so running the starts side by side decodes just what trying them one after another would.
#include <algorithm>
#include <limits>

#include "patterns/engines.h"
#include "patterns/subject.h"

namespace patterns {
namespace {

constexpr std::size_t kUnset = std::numeric_limits<std::size_t>::max();

// The threads at one position: a sparse set of the instructions reached (so that each is reached once),
// and, in priority order, the threads that wait on a character or have matched, with their captures.
class ThreadList {
 public:
  // Grows the memory to this program; the sparse set needs no clearing, only its size.
  ThreadList(MatcherMemory::ThreadList& memory, std::size_t instructions, std::size_t slots) : slots_(slots) {
    grow(memory.sparse, instructions);
    grow(memory.dense, instructions);
    grow(memory.threads, instructions);
    grow(memory.captures, instructions * slots);
    sparse_ = memory.sparse.data();
    dense_ = memory.dense.data();
    threads_ = memory.threads.data();
    captures_ = memory.captures.data();
  }

  bool contains(std::uint32_t pc) const {
    const std::uint32_t index = sparse_[pc];
    return index < reached_ && dense_[index] == pc;
  }
  void mark(std::uint32_t pc) {
    sparse_[pc] = static_cast<std::uint32_t>(reached_);
    dense_[reached_++] = pc;
  }
  // Adds a thread at pc (marked already); returns where its captures go.
  std::size_t* addThread(std::uint32_t pc) {
    threads_[size_] = pc;
    return captures_ + size_++ * slots_;
  }
  void clear() {
    reached_ = 0;
    size_ = 0;
    hasMatch = false;
  }
  std::size_t size() const { return size_; }
  std::uint32_t pc(std::size_t index) const { return threads_[index]; }
  std::size_t* captures(std::size_t index) { return captures_ + index * slots_; }

  bool hasMatch = false;  // the last thread is at the match instruction; nothing below it was added

 private:
  template <typename T>
  static void grow(std::vector<T>& memory, std::size_t size) {
    if (memory.size() < size) memory.resize(size);
  }

  std::uint32_t* sparse_;
  std::uint32_t* dense_;
  std::uint32_t* threads_;
  std::size_t* captures_;
  std::size_t slots_;
  std::size_t reached_ = 0;
  std::size_t size_ = 0;
};

class Machine {
 public:
  Machine(const Program& program, std::string_view subject, const LiteralPrefilter* prefilter,
          MatcherMemory& memory)
      : program_(program),
        text_(subject),
        prefilter_(prefilter),
        slots_(program.slotCount()),
        current_(memory.current, program.instructions.size(), slots_),
        next_(memory.next, program.instructions.size(), slots_),
        scratch_(memory.slots),
        blank_(memory.blank),
        best_(memory.best),
        jobs_(memory.jobs) {
    scratch_.resize(slots_);
    blank_.assign(slots_, kUnset);
    best_.assign(slots_, kUnset);
    if (jobs_.size() < program.instructions.size() + 1) jobs_.resize(program.instructions.size() + 1);
  }

  // Searches from position first: 0, or the prefilter's first place.
  std::optional<MatchResult> run(std::size_t first) {
    const std::size_t end = text_.size();
    std::size_t p = first;
    std::size_t place = first;  // with a prefilter, its next place at or after p
    bool matched = false;
    ThreadList* current = &current_;
    ThreadList* next = &next_;
    current->clear();
    while (true) {
      if (!matched && !current->hasMatch) {
        bool startHere = true;
        if (prefilter_ != nullptr) {
          if (place != std::string_view::npos && place < p) place = prefilter_->find(text_, p);
          startHere = place == p;
        } else if (program_.anchoredAtStart) {
          startHere = p == 0;
        }
        if (startHere) addThread(*current, program_.start, p, blank_.data());
      }
      // Step every thread over the character at p, in priority order.
      next->clear();
      bool stepped = false;
      text::DecodedCharacter character{};
      for (std::size_t i = 0; i < current->size(); ++i) {
        const Instruction& instruction = program_.instructions[current->pc(i)];
        if (instruction.op == Op::match) {
          matched = true;
          std::copy_n(current->captures(i), slots_, best_.begin());
          break;  // the threads below are lower in priority
        }
        if (p == end) continue;
        if (!stepped) {
          character = at(p);
          stepped = true;
        }
        if (!accepts(instruction, character.codePoint)) continue;
        if (next->contains(instruction.next)) continue;  // a thread of higher priority got there first
        addThread(*next, instruction.next, p + character.length, current->captures(i));
        if (next->hasMatch) break;
      }
      std::swap(current, next);
      if (p == end) break;
      if (current->size() == 0) {
        if (matched) break;
        if (prefilter_ != nullptr) {
          place = prefilter_->find(text_, p + 1);
          if (place == std::string_view::npos) break;
          p = place;
          continue;
        }
        if (program_.anchoredAtStart) break;
        if (!stepped) character = at(p);  // unanchored: every position is a start
      }
      p += character.length;
    }
    if (!matched) return std::nullopt;
    MatchResult result;
    result.groups.resize(static_cast<std::size_t>(program_.groupCount) + 1);
    for (std::size_t group = 0; group < result.groups.size(); ++group) {
      const std::size_t begin = best_[2 * group], finish = best_[2 * group + 1];
      if (begin != kUnset && finish != kUnset) result.groups[group] = {begin, finish, true};
    }
    return result;
  }

  // The Reader of assertionHolds: remembers the last few characters decoded.
  text::DecodedCharacter at(std::size_t p) {
    for (const Remembered& entry : remembered_) {
      if (entry.position == p) return entry.character;
    }
    const text::DecodedCharacter character = characterAt(text_, p);
    remember(p, character);
    return character;
  }
  text::DecodedCharacter before(std::size_t p) {
    for (const Remembered& entry : remembered_) {
      if (entry.position != kUnset && entry.position + entry.character.length == p) return entry.character;
    }
    const text::DecodedCharacter character = characterBefore(text_, p);
    remember(p - character.length, character);
    return character;
  }

 private:
  struct Remembered {
    std::size_t position = kUnset;
    text::DecodedCharacter character;
  };

  using Job = MatcherJob;
  static constexpr std::uint32_t kExplore = std::numeric_limits<std::uint32_t>::max();

  bool accepts(const Instruction& instruction, char32_t c) const {
    return accepts(instruction.op, instruction, c);
  }

  bool accepts(Op op, const Instruction& instruction, char32_t c) const {
    return takesCharacter(program_, op, instruction, c);
  }

  // Captures are a handful of slots: a plain loop beats a call to memmove.
  void copySlots(const std::size_t* from, std::size_t* to) const {
    for (std::size_t i = 0; i < slots_; ++i) to[i] = from[i];
  }

  void remember(std::size_t p, text::DecodedCharacter character) {
    remembered_[victim_] = {p, character};
    victim_ = (victim_ + 1) % remembered_.size();
  }

  // Adds the thread at pc, position p, with the given captures, and everything it reaches without
  // consuming, depth first in priority order. Stops at the match instruction: what comes after it is
  // lower in priority.
  void addThread(ThreadList& list, std::uint32_t startPc, std::size_t p, const std::size_t* captures) {
    copySlots(captures, scratch_.data());
    // Each instruction marked pushes at most one job, so the stack never outgrows the program.
    Job* const jobs = jobs_.data();
    std::size_t top = 0;
    jobs[top++] = {startPc, kExplore, 0};
    while (top > 0) {
      const Job job = jobs[--top];
      if (job.slot != kExplore) {
        scratch_[job.slot] = job.value;
        continue;
      }
      std::uint32_t pc = job.pc;
      while (!list.contains(pc)) {
        list.mark(pc);
        const Instruction& instruction = program_.instructions[pc];
        switch (instruction.op) {
          case Op::split:
            if (!list.contains(instruction.alt)) jobs[top++] = {instruction.alt, kExplore, 0};
            pc = instruction.next;
            continue;
          case Op::save:
            jobs[top++] = {0, instruction.arg, scratch_[instruction.arg]};
            scratch_[instruction.arg] = p;
            pc = instruction.next;
            continue;
          case Op::assertion:
            if (assertionHolds(instruction.assertion, text_, p, *this)) {
              pc = instruction.next;
              continue;
            }
            break;
          case Op::notAhead:
            if (p == text_.size() || !accepts(instruction.ahead, instruction, at(p).codePoint)) {
              pc = instruction.next;
              continue;
            }
            break;
          case Op::match:
            copySlots(scratch_.data(), list.addThread(pc));
            list.hasMatch = true;
            return;
          case Op::literal:
          case Op::charClass:
          case Op::anyButLineEnd:
            copySlots(scratch_.data(), list.addThread(pc));
            break;
        }
        break;
      }
    }
  }

  const Program& program_;
  std::string_view text_;
  const LiteralPrefilter* prefilter_;
  std::size_t slots_;
  ThreadList current_, next_;
  std::vector<std::size_t>&scratch_, &blank_, &best_;
  std::vector<Job>& jobs_;
  std::array<Remembered, 4> remembered_{};
  std::size_t victim_ = 0;
};

}  // namespace

std::optional<MatchResult> searchPikeVm(const Program& program, std::string_view subject,
                                        const LiteralPrefilter* prefilter, MatcherMemory* memory) {
  std::size_t first = 0;
  if (prefilter != nullptr) {
    // Most searches end here, so the machine is not even built.
    first = prefilter->find(subject, 0);
    if (first == std::string_view::npos) return std::nullopt;
  }
  if (memory != nullptr) return Machine(program, subject, prefilter, *memory).run(first);
  MatcherMemory own;
  return Machine(program, subject, prefilter, own).run(first);
}

}  // namespace patterns
