// The report's search in one pass per script: every object name of the report sequence at once, with
// the outcome, name for name, that the per-pair search (reference_search.h) gives, failures included.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "report/report.h"
#include "work/run_parts.h"

namespace report {

class NameSearch {
 public:
  // Working memory of one thread's searches, reused from text to text.
  class Scratch {
   public:
    Scratch();
    ~Scratch();
    Scratch(Scratch&&) noexcept;
    Scratch& operator=(Scratch&&) noexcept;

   private:
    friend class NameSearch;
    struct State;
    std::unique_ptr<State> state_;
  };

  // Prepares the search for these object names, by position in the report sequence. Compiles nothing
  // that can fail: a name that is no valid pattern fails where the per-pair search would meet it. A long
  // text is scanned in parts through runParts (one after the other without it).
  explicit NameSearch(const std::vector<std::string_view>& objectNames, work::RunParts runParts = {});
  explicit NameSearch(const ReportSequence& sequence, work::RunParts runParts = {});
  ~NameSearch();

  std::size_t size() const { return slotOf_.size(); }

  // Calls found with each position whose reference pattern matches text, ascending, and raises the
  // failure that the per-pair search raises (malformed text, or a name that does not compile) at the
  // first position that meets one, after the positions before it. May run on many threads at once,
  // each with its own scratch.
  void forEachReference(std::string_view text, Scratch& scratch,
                        const std::function<void(std::size_t position)>& found) const;

 private:
  struct Slots;

  std::vector<std::size_t> slotOf_;  // position -> slot (one per distinct object name)
  std::unique_ptr<Slots> slots_;
  work::RunParts runParts_;
};

}  // namespace report
