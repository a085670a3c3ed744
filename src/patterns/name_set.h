// Many names searched for at once in one text, each as a whole word under "i".
//
// Contract. For the names n0, n1, ... of the set and a text, forEachMatch gives, name by name in order,
// the outcome that findFirst(compilePattern("\b" + name + "\b", "i"), text) gives: it calls found with
// each name that matches, and when a name's search would raise (a malformed sequence that it decodes,
// or a name that does not compile), it raises that very failure at that name, after the names before
// it and only if none of them raised. Equal names share one search.
//
// How (name_set.cpp): the names whose parsed pattern is a run of literal characters and `.` share one
// scan of the text (literal_set.h); the others are compiled when a search first reaches them and then
// searched one by one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace patterns {

// Runs part(0) .. part(count - 1), possibly at once on other threads, and returns when all have ended.
using RunParts = std::function<void(std::size_t count, const std::function<void(std::size_t part)>& part)>;

class NameSet {
 public:
  // Working memory of one thread's searches, reused from text to text: the scan's outcomes and the
  // matchers' memory, which grows to the largest program searched and is then kept.
  class Scratch {
   public:
    Scratch();
    ~Scratch();
    Scratch(Scratch&&) noexcept;
    Scratch& operator=(Scratch&&) noexcept;

   private:
    friend class NameSet;
    struct State;
    std::unique_ptr<State> state_;
  };

  // Compiles nothing that can fail: a name that is no valid pattern fails where its search is reached.
  explicit NameSet(const std::vector<std::string_view>& names);
  ~NameSet();
  NameSet(NameSet&&) noexcept;
  NameSet& operator=(NameSet&&) noexcept;

  std::size_t size() const { return slotOf_.size(); }

  // The outcomes of the contract above for text. A text over a megabyte is scanned in parts, run through
  // runParts when given (which may run them at once), otherwise one after the other. Many threads may
  // search at once, each with its own scratch.
  void forEachMatch(std::string_view text, Scratch& scratch,
                    const std::function<void(std::size_t name)>& found,
                    const RunParts& runParts = nullptr) const;

 private:
  struct Slots;

  std::vector<std::size_t> slotOf_;  // name -> slot (one per distinct name)
  std::unique_ptr<Slots> slots_;
};

}  // namespace patterns
