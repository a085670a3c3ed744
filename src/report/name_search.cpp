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

NameSearch::NameSearch(const ReportSequence& sequence, work::RunParts runParts)
    : NameSearch(
          [&sequence] {
            std::vector<std::string_view> names;
            names.reserve(sequence.size());
            for (const catalogue::Name* name : sequence) names.push_back(name->objectName());
            return names;
          }(),
          std::move(runParts)) {}

NameSearch::NameSearch(const std::vector<std::string_view>& objectNames, work::RunParts runParts)
    : slots_(std::make_unique<Slots>()), runParts_(std::move(runParts)) {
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

// What a literal's first hit decides.
LiteralOutcome outcomeOf(const patterns::LiteralHit& hit) {
  switch (hit.kind) {
    case patterns::LiteralHitKind::wholeWord:
      return {Decision::match, 0};
    case patterns::LiteralHitKind::undecodableBefore:
      return {Decision::failsBefore, hit.begin};
    case patterns::LiteralHitKind::undecodableAt:
      break;
  }
  return {Decision::failsAt, hit.end};
}

// Keeps the first hit of each literal: the place that decides its search.
class FirstHits final : public patterns::LiteralHitSink {
 public:
  FirstHits(std::vector<LiteralOutcome>& outcomes, std::vector<std::size_t>& decided)
      : outcomes_(outcomes), decided_(decided) {}

  bool wants(std::size_t literal) override { return outcomes_[literal].decision == Decision::open; }

  void hit(const patterns::LiteralHit& hit) override {
    outcomes_[hit.literal] = outcomeOf(hit);
    decided_.push_back(hit.literal);
  }

 private:
  std::vector<LiteralOutcome>& outcomes_;
  std::vector<std::size_t>& decided_;
};

// The same for a part of a text, in a list rather than a table by literal, which would cost a part as
// much memory as the names.
class PartFirstHits final : public patterns::LiteralHitSink {
 public:
  explicit PartFirstHits(std::size_t literals) : decided_(literals) {}

  bool wants(std::size_t literal) override { return !decided_[literal]; }

  void hit(const patterns::LiteralHit& hit) override {
    decided_[hit.literal] = true;
    hits.emplace_back(hit.literal, outcomeOf(hit));
  }

  std::vector<std::pair<std::size_t, LiteralOutcome>> hits;

 private:
  std::vector<bool> decided_;
};

// Texts this long are scanned in parts at once, on the pool's threads that are free: one script of
// megabytes, scanned whole on one worker, was still being searched long after every other script was done.
constexpr std::size_t kPartedAbove = std::size_t{1} << 20;
constexpr std::size_t kPartBytes = std::size_t{1} << 18;
// Parts run only on threads that are free (and on the searching one), so a long text may have many: with
// the texts loaded at once bounded by bytes, one long script may be all there is to do.
constexpr std::size_t kMostParts = 32;

// The first hit of each literal, as one scan of the whole text gives it: each part keeps its own first
// hits, and a literal takes those of the first part that has one.
void scanLiterals(const patterns::LiteralSet& literals, std::string_view text, const work::RunParts& runParts,
                  std::vector<LiteralOutcome>& outcomes, std::vector<std::size_t>& decided) {
  const std::size_t parts = text.size() <= kPartedAbove ? 1 : std::min(kMostParts, text.size() / kPartBytes);
  if (parts < 2) {
    FirstHits sink(outcomes, decided);
    literals.scan(text, sink);
    return;
  }
  std::vector<std::size_t> bounds{0};
  for (std::size_t part = 1; part < parts; ++part) {
    const std::size_t bound = patterns::LiteralSet::rangeBound(text, text.size() / parts * part);
    if (bound > bounds.back() && bound < text.size()) bounds.push_back(bound);
  }
  bounds.push_back(text.size());
  std::vector<PartFirstHits> later(bounds.size() - 2, PartFirstHits(outcomes.size()));
  FirstHits sink(outcomes, decided);
  const auto scanPart = [&](std::size_t part) {
    if (part == 0) {
      literals.scan(text, bounds[0], bounds[1], sink);
    } else {
      literals.scan(text, bounds[part], bounds[part + 1], later[part - 1]);
    }
  };
  if (runParts) {
    runParts(bounds.size() - 1, scanPart);
  } else {
    for (std::size_t part = 0; part + 1 < bounds.size(); ++part) scanPart(part);
  }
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

  scanLiterals(*slots.literals, text, runParts_, state.outcomes, state.decided);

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
