// The name set. Names fall in two groups, by the tree that parsing \b name \b gives. Those whose tree is
// \b, then literal characters (each its whole case-equivalence class) and `.`, then \b go into one
// literal set (literal_set.h), whose single scan of the text tells for each of them the first place
// that decides its search: a match, or a place where the search would decode bytes that do not decode.
// The rest (the empty name, names with any other syntax, names that do not parse) are compiled once,
// on first use, and searched one by one.
//
// The outcomes are then taken in the names' order, exactly as one search per name takes them: a match
// is reported, a failure is raised by calling the decoder that the search would have called at the
// place the scan found (so the message is the decoder's own), and a compiled name is searched at its
// turn, so that a name that does not compile fails after the names before it and only if they passed.
//
// What the scan must reproduce are the rules by which the matchers decode (subject.h): for a plain
// name, the character before each occurrence, and after an occurrence with a boundary before it, the
// characters after its first `.` and the one after it. literal_set.cpp follows them to the letter.
#include "patterns/name_set.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "patterns/engines.h"
#include "patterns/literal_set.h"
#include "patterns/pattern.h"
#include "patterns/syntax.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace patterns {
namespace {

// Longer names keep the engine, whose program-size limit they might reach; no object name comes near.
constexpr std::size_t kLongestLiteral = 1000;

std::string wholeWordPattern(std::string_view name) {
  std::string pattern = "\\b";
  pattern += name;
  pattern += "\\b";
  return pattern;
}

bool isWordBoundary(const Node& node) {
  return node.kind == Node::Kind::assertion && node.assertion == Assertion::wordBoundary;
}

// A literal item as the literal set reads its text: one character standing for its whole class. A
// literal `.` would read there as any character; an item narrower than its class (after an inline
// (?-i)) compares otherwise than the set does.
bool isWholeClass(const Node& item) {
  const char32_t first = item.characters.front();
  if (first == U'.') return false;
  const text::CaseClass members = text::caseEquivalents(first);
  return std::equal(members.begin(), members.end(), item.characters.begin(), item.characters.end());
}

// What the literal set searches for a name whose pattern is \b, literal characters and `.`, \b;
// nothing for any other name.
std::optional<std::string> literalOf(std::string_view name) {
  if (name.size() > kLongestLiteral) return std::nullopt;
  // Most names: their tree is known without building it.
  if (!name.empty() && isPlainWordText(name)) return std::string(name);
  const std::optional<Syntax> syntax = parseValidPattern(wholeWordPattern(name), "i");
  if (!syntax) return std::nullopt;
  const Node& root = *syntax->root;
  if (root.kind != Node::Kind::concat || root.children.size() < 3) return std::nullopt;
  const std::vector<std::unique_ptr<Node>>& items = root.children;
  if (!isWordBoundary(*items.front()) || !isWordBoundary(*items.back())) return std::nullopt;
  std::string literal;
  for (std::size_t i = 1; i + 1 < items.size(); ++i) {
    const Node& item = *items[i];
    if (item.kind == Node::Kind::anyButLineEnd) {
      literal += '.';
    } else if (item.kind == Node::Kind::literal && isWholeClass(item)) {
      text::appendUtf8(literal, item.characters.front());
    } else {
      return std::nullopt;
    }
  }
  if (!LiteralSet::accepts(literal)) return std::nullopt;
  return literal;
}

enum class Decision : std::uint8_t { open, match, failsBefore, failsAt };

struct LiteralOutcome {
  Decision decision = Decision::open;
  std::size_t place = 0;  // where the failing decoder reads
};

// Compiled on first use by whichever search gets there first. Not std::call_once: a compile that throws
// leaves the once flag locked with mingw-w64's winpthreads, and the next search of the name would wait
// for ever.
struct CompiledName {
  std::string pattern;
  std::atomic<bool> ready{false};
  std::mutex compiling;
  std::optional<Pattern> program;

  const Pattern& compiled() {
    if (!ready.load(std::memory_order_acquire)) {
      const std::lock_guard<std::mutex> lock(compiling);
      if (!program) program.emplace(compilePattern(pattern, "i"));
      ready.store(true, std::memory_order_release);
    }
    return *program;
  }
};

}  // namespace

struct NameSet::Slots {
  // The names of slot s, ascending: names[namesStart[s] .. namesStart[s + 1]).
  std::vector<std::size_t> namesStart, names;
  std::vector<std::ptrdiff_t> literalOf;  // slot -> index in literals, or -1
  std::vector<std::size_t> slotOfLiteral;
  std::optional<LiteralSet> literals;
  std::vector<std::unique_ptr<CompiledName>> compiledOf;  // slot -> its pattern, for compiled slots
  std::vector<std::size_t> compiledNames;                 // ascending
};

struct NameSet::Scratch::State {
  std::vector<LiteralOutcome> outcomes;  // by literal
  std::vector<std::size_t> decided;      // literals whose outcome is no longer open
  std::vector<std::size_t> visits;       // names to take in order
  MatcherMemory memory;
};

NameSet::Scratch::Scratch() : state_(std::make_unique<State>()) {}
NameSet::Scratch::~Scratch() = default;
NameSet::Scratch::Scratch(Scratch&&) noexcept = default;
NameSet::Scratch& NameSet::Scratch::operator=(Scratch&&) noexcept = default;

NameSet::NameSet(const std::vector<std::string_view>& names) : slots_(std::make_unique<Slots>()) {
  Slots& slots = *slots_;
  // Sorted names (the report sequence is) have equal names together, so each is the same as the one
  // before it or new; a map of the names (a miss per name) is needed only otherwise.
  const bool sorted = std::is_sorted(names.begin(), names.end());
  std::unordered_map<std::string_view, std::size_t> slotOfName;
  if (!sorted) slotOfName.reserve(names.size());
  std::vector<std::string> literalTexts;
  slotOf_.reserve(names.size());
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string_view name = names[index];
    std::size_t slot = slots.literalOf.size();
    bool added = true;
    if (sorted) {
      if (index > 0 && name == names[index - 1]) {
        slot = slotOf_.back();
        added = false;
      }
    } else {
      const auto [entry, inserted] = slotOfName.try_emplace(name, slot);
      slot = entry->second;
      added = inserted;
    }
    if (added) {
      if (std::optional<std::string> literal = literalOf(name)) {
        slots.literalOf.push_back(static_cast<std::ptrdiff_t>(literalTexts.size()));
        slots.slotOfLiteral.push_back(slot);
        literalTexts.push_back(std::move(*literal));
        slots.compiledOf.emplace_back();
      } else {
        slots.literalOf.push_back(-1);
        slots.compiledOf.push_back(std::make_unique<CompiledName>());
        slots.compiledOf.back()->pattern = wholeWordPattern(name);
      }
    }
    slotOf_.push_back(slot);
    if (slots.literalOf[slot] < 0) slots.compiledNames.push_back(index);
  }
  slots.literals.emplace(literalTexts);
  slots.namesStart.assign(slots.literalOf.size() + 1, 0);
  for (std::size_t slot : slotOf_) ++slots.namesStart[slot + 1];
  for (std::size_t slot = 0; slot < slots.literalOf.size(); ++slot) {
    slots.namesStart[slot + 1] += slots.namesStart[slot];
  }
  slots.names.resize(slotOf_.size());
  std::vector<std::size_t> fill(slots.namesStart.begin(), slots.namesStart.end() - 1);
  for (std::size_t index = 0; index < slotOf_.size(); ++index) slots.names[fill[slotOf_[index]]++] = index;
}

NameSet::~NameSet() = default;
NameSet::NameSet(NameSet&&) noexcept = default;
NameSet& NameSet::operator=(NameSet&&) noexcept = default;

namespace {

// What a literal's first hit decides.
LiteralOutcome outcomeOf(const LiteralHit& hit) {
  switch (hit.kind) {
    case LiteralHitKind::wholeWord:
      return {Decision::match, 0};
    case LiteralHitKind::undecodableBefore:
      return {Decision::failsBefore, hit.begin};
    case LiteralHitKind::undecodableAt:
      break;
  }
  return {Decision::failsAt, hit.end};
}

// Keeps the first hit of each literal: the place that decides its search.
class FirstHits final : public LiteralHitSink {
 public:
  FirstHits(std::vector<LiteralOutcome>& outcomes, std::vector<std::size_t>& decided)
      : outcomes_(outcomes), decided_(decided) {}

  bool wants(std::size_t literal) override { return outcomes_[literal].decision == Decision::open; }

  void hit(const LiteralHit& hit) override {
    outcomes_[hit.literal] = outcomeOf(hit);
    decided_.push_back(hit.literal);
  }

 private:
  std::vector<LiteralOutcome>& outcomes_;
  std::vector<std::size_t>& decided_;
};

// The same for a part of a text, in a list rather than a table by literal, which would cost a part as
// much memory as the names.
class PartFirstHits final : public LiteralHitSink {
 public:
  explicit PartFirstHits(std::size_t literals) : decided_(literals) {}

  bool wants(std::size_t literal) override { return !decided_[literal]; }

  void hit(const LiteralHit& hit) override {
    decided_[hit.literal] = true;
    hits.emplace_back(hit.literal, outcomeOf(hit));
  }

  std::vector<std::pair<std::size_t, LiteralOutcome>> hits;

 private:
  std::vector<bool> decided_;
};

// Texts this long are scanned in parts, which the caller may run at once: one script of megabytes,
// scanned whole on one worker, was still being searched long after every other script was done.
constexpr std::size_t kPartedAbove = std::size_t{1} << 20;
constexpr std::size_t kPartBytes = std::size_t{1} << 18;
// A few parts keep a long script from outlasting all the others; more would crowd the busy workers.
constexpr std::size_t kMostParts = 4;

// The first hit of each literal, as one scan of the whole text gives it: each part keeps its own first
// hits, and a literal takes those of the first part that has one.
void scanLiterals(const LiteralSet& literals, std::string_view text, std::vector<LiteralOutcome>& outcomes,
                  std::vector<std::size_t>& decided, const RunParts& runParts) {
  const std::size_t parts =
      !runParts || text.size() <= kPartedAbove ? 1 : std::min(kMostParts, text.size() / kPartBytes);
  std::vector<std::size_t> bounds{0};
  for (std::size_t part = 1; part < parts; ++part) {
    const std::size_t bound = LiteralSet::rangeBound(text, text.size() / parts * part);
    if (bound > bounds.back() && bound < text.size()) bounds.push_back(bound);
  }
  bounds.push_back(text.size());
  if (bounds.size() == 2) {
    FirstHits sink(outcomes, decided);
    literals.scan(text, sink);
    return;
  }
  // The first part writes to the outcomes directly; the others keep their hits apart.
  std::vector<PartFirstHits> later(bounds.size() - 2, PartFirstHits(outcomes.size()));
  FirstHits first(outcomes, decided);
  runParts(bounds.size() - 1, [&](std::size_t part) {
    LiteralHitSink& sink = part == 0 ? static_cast<LiteralHitSink&>(first) : later[part - 1];
    literals.scan(text, bounds[part], bounds[part + 1], sink);
  });
  for (const PartFirstHits& part : later) {
    for (const auto& [literal, outcome] : part.hits) {
      if (outcomes[literal].decision != Decision::open) continue;
      outcomes[literal] = outcome;
      decided.push_back(literal);
    }
  }
}

[[noreturn]] void raiseDecodingFailure(std::string_view text, const LiteralOutcome& outcome) {
  if (outcome.decision == Decision::failsBefore) {
    text::decodeBackward(text, outcome.place);
  } else {
    text::decodeForward(text, outcome.place);
  }
  // The scan and the decoder disagree on what decodes: a fault here, not in the text.
  throw std::logic_error("NameSet: the decoder accepted what the literal scan rejected");
}

}  // namespace

void NameSet::forEachMatch(std::string_view text, Scratch& scratch,
                           const std::function<void(std::size_t name)>& found,
                           const RunParts& runParts) const {
  const Slots& slots = *slots_;
  Scratch::State& state = *scratch.state_;
  // Reset what the last search left, however it ended.
  if (state.outcomes.size() < slots.slotOfLiteral.size()) state.outcomes.resize(slots.slotOfLiteral.size());
  for (std::size_t literal : state.decided) state.outcomes[literal] = {};
  state.decided.clear();

  scanLiterals(*slots.literals, text, state.outcomes, state.decided, runParts);

  state.visits.assign(slots.compiledNames.begin(), slots.compiledNames.end());
  for (std::size_t literal : state.decided) {
    const std::size_t slot = slots.slotOfLiteral[literal];
    state.visits.insert(state.visits.end(), slots.names.begin() + slots.namesStart[slot],
                        slots.names.begin() + slots.namesStart[slot + 1]);
  }
  std::sort(state.visits.begin(), state.visits.end());

  for (std::size_t name : state.visits) {
    const std::size_t slot = slotOf_[name];
    if (slots.literalOf[slot] < 0) {
      if (findFirst(slots.compiledOf[slot]->compiled(), text, state.memory)) found(name);
      continue;
    }
    const LiteralOutcome& outcome = state.outcomes[static_cast<std::size_t>(slots.literalOf[slot])];
    if (outcome.decision == Decision::match) {
      found(name);
    } else {
      raiseDecodingFailure(text, outcome);
    }
  }
}

}  // namespace patterns
