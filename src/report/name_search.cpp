// The one-pass search. Names fall in two groups. Those made of plain characters and `.` (no other
// pattern character; valid UTF-8; not beginning with `.`; of ordinary length) go into one literal set
// (patterns/literal_set.h), whose single scan of the text tells for each of them the first place that
// decides its search: a match, or a place where the search would decode bytes that do not decode.
// The rest (the empty name, names with other pattern characters, names that are no valid text) keep the
// engine: compiled once, on first use, and searched one by one.
//
// The outcomes are then taken in report order, exactly as the per-pair search takes them: a match is
// reported, a failure is raised by calling the decoder that the search would have called at the place
// the scan found (so the message is the decoder's own), and an engine name is searched at its turn, so
// that a name that does not compile fails after the positions before it and only if they all passed.
#include "report/name_search.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "patterns/literal_set.h"
#include "patterns/pattern.h"
#include "patterns/utf8.h"

namespace report {
namespace {

// Longer names keep the engine, whose program-size limit they might reach; no object name comes near.
constexpr std::size_t kLongestLiteral = 1000;

bool joinsLiteralSet(std::string_view name) {
  if (name.size() > kLongestLiteral || !patterns::LiteralSet::accepts(name)) return false;
  return name.find_first_of("\\^$|()[]{}*+?") == std::string_view::npos;
}

enum class Decision : std::uint8_t { open, match, failsBefore, failsAt };

struct LiteralOutcome {
  Decision decision = Decision::open;
  std::size_t place = 0;  // where the failing decoder reads
};

// Compiled on first use by whichever search gets there first. Not std::call_once: a compile that throws
// leaves the once flag locked with mingw-w64's winpthreads, and the next search of the name would wait
// for ever.
struct EnginePattern {
  std::string pattern;
  std::atomic<bool> ready{false};
  std::mutex compiling;
  std::optional<patterns::Pattern> program;

  const patterns::Pattern& compiled() {
    if (!ready.load(std::memory_order_acquire)) {
      const std::lock_guard<std::mutex> lock(compiling);
      if (!program) program.emplace(patterns::compilePattern(pattern, "i"));
      ready.store(true, std::memory_order_release);
    }
    return *program;
  }
};

}  // namespace

struct NameSearch::Slots {
  // The positions of slot s, ascending: positions[positionsStart[s] .. positionsStart[s + 1]).
  std::vector<std::size_t> positionsStart, positions;
  std::vector<std::ptrdiff_t> literalOf;  // slot -> index in literals, or -1
  std::vector<std::size_t> slotOfLiteral;
  std::optional<patterns::LiteralSet> literals;
  std::vector<std::unique_ptr<EnginePattern>> engineOf;  // slot -> its pattern, for engine slots
  std::vector<std::size_t> enginePositions;              // ascending
};

struct NameSearch::Scratch::State {
  std::vector<LiteralOutcome> outcomes;  // by literal
  std::vector<std::size_t> decided;      // literals whose outcome is no longer open
  std::vector<std::size_t> visits;       // positions to take in order
};

NameSearch::Scratch::Scratch() : state_(std::make_unique<State>()) {}
NameSearch::Scratch::~Scratch() = default;
NameSearch::Scratch::Scratch(Scratch&&) noexcept = default;
NameSearch::Scratch& NameSearch::Scratch::operator=(Scratch&&) noexcept = default;

NameSearch::NameSearch(const ReportSequence& sequence)
    : NameSearch([&sequence] {
        std::vector<std::string_view> names;
        names.reserve(sequence.size());
        for (const catalogue::Name* name : sequence) names.push_back(name->objectName());
        return names;
      }()) {}

NameSearch::NameSearch(const std::vector<std::string_view>& objectNames) : slots_(std::make_unique<Slots>()) {
  Slots& slots = *slots_;
  // The report sequence is sorted by object name, so equal names stand together and each name is the
  // same as the one before it or new; a map of the names (a miss per name) is needed only otherwise.
  const bool sorted = std::is_sorted(objectNames.begin(), objectNames.end());
  std::unordered_map<std::string_view, std::size_t> slotOfName;
  if (!sorted) slotOfName.reserve(objectNames.size());
  std::vector<std::string_view> literalTexts;
  slotOf_.reserve(objectNames.size());
  for (std::size_t position = 0; position < objectNames.size(); ++position) {
    const std::string_view name = objectNames[position];
    std::size_t slot = slots.literalOf.size();
    bool added = true;
    if (sorted) {
      if (position > 0 && name == objectNames[position - 1]) {
        slot = slotOf_.back();
        added = false;
      }
    } else {
      const auto [entry, inserted] = slotOfName.try_emplace(name, slot);
      slot = entry->second;
      added = inserted;
    }
    if (added) {
      if (joinsLiteralSet(name)) {
        slots.literalOf.push_back(static_cast<std::ptrdiff_t>(literalTexts.size()));
        slots.slotOfLiteral.push_back(slot);
        literalTexts.emplace_back(name);
        slots.engineOf.emplace_back();
      } else {
        slots.literalOf.push_back(-1);
        slots.engineOf.push_back(std::make_unique<EnginePattern>());
        slots.engineOf.back()->pattern = referencePattern(name);
      }
    }
    slotOf_.push_back(slot);
    if (slots.literalOf[slot] < 0) slots.enginePositions.push_back(position);
  }
  slots.literals.emplace(literalTexts);
  slots.positionsStart.assign(slots.literalOf.size() + 1, 0);
  for (std::size_t slot : slotOf_) ++slots.positionsStart[slot + 1];
  for (std::size_t slot = 0; slot < slots.literalOf.size(); ++slot) {
    slots.positionsStart[slot + 1] += slots.positionsStart[slot];
  }
  slots.positions.resize(slotOf_.size());
  std::vector<std::size_t> fill(slots.positionsStart.begin(), slots.positionsStart.end() - 1);
  for (std::size_t position = 0; position < slotOf_.size(); ++position) {
    slots.positions[fill[slotOf_[position]]++] = position;
  }
}

NameSearch::~NameSearch() = default;

namespace {

// Keeps the first hit of each literal: the place that decides its search.
class FirstHits final : public patterns::LiteralHitSink {
 public:
  FirstHits(std::vector<LiteralOutcome>& outcomes, std::vector<std::size_t>& decided)
      : outcomes_(outcomes), decided_(decided) {}

  bool wants(std::size_t literal) override { return outcomes_[literal].decision == Decision::open; }

  void hit(const patterns::LiteralHit& hit) override {
    LiteralOutcome& outcome = outcomes_[hit.literal];
    switch (hit.kind) {
      case patterns::LiteralHitKind::wholeWord:
        outcome.decision = Decision::match;
        break;
      case patterns::LiteralHitKind::undecodableBefore:
        outcome.decision = Decision::failsBefore;
        outcome.place = hit.begin;
        break;
      case patterns::LiteralHitKind::undecodableAt:
        outcome.decision = Decision::failsAt;
        outcome.place = hit.end;
        break;
    }
    decided_.push_back(hit.literal);
  }

 private:
  std::vector<LiteralOutcome>& outcomes_;
  std::vector<std::size_t>& decided_;
};

[[noreturn]] void raiseDecodingFailure(std::string_view text, const LiteralOutcome& outcome) {
  if (outcome.decision == Decision::failsBefore) {
    patterns::decodeBackward(text, outcome.place);
  } else {
    patterns::decodeForward(text, outcome.place);
  }
  // The scan and the decoder disagree on what decodes: a fault here, not in the text.
  throw std::logic_error("NameSearch: the decoder accepted what the literal scan rejected");
}

}  // namespace

void NameSearch::forEachReference(std::string_view text, Scratch& scratch,
                                  const std::function<void(std::size_t position)>& found) const {
  const Slots& slots = *slots_;
  Scratch::State& state = *scratch.state_;
  // Reset what the last search left, however it ended.
  if (state.outcomes.size() < slots.slotOfLiteral.size()) state.outcomes.resize(slots.slotOfLiteral.size());
  for (std::size_t literal : state.decided) state.outcomes[literal] = {};
  state.decided.clear();

  FirstHits sink(state.outcomes, state.decided);
  slots.literals->scan(text, sink);

  state.visits.assign(slots.enginePositions.begin(), slots.enginePositions.end());
  for (std::size_t literal : state.decided) {
    const std::size_t slot = slots.slotOfLiteral[literal];
    state.visits.insert(state.visits.end(), slots.positions.begin() + slots.positionsStart[slot],
                        slots.positions.begin() + slots.positionsStart[slot + 1]);
  }
  std::sort(state.visits.begin(), state.visits.end());

  for (std::size_t position : state.visits) {
    const std::size_t slot = slotOf_[position];
    if (slots.literalOf[slot] < 0) {
      EnginePattern& engine = *slots.engineOf[slot];
      if (patterns::findFirst(engine.compiled(), text)) found(position);
      continue;
    }
    const LiteralOutcome& outcome = state.outcomes[static_cast<std::size_t>(slots.literalOf[slot])];
    if (outcome.decision == Decision::match) {
      found(position);
    } else {
      raiseDecodingFailure(text, outcome);
    }
  }
}

}  // namespace report
