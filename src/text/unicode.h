// Unicode character data that the pattern engine and the scan of many names need, from tables generated
// by tools/gen_unicode_tables.py. Lookups allocate nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace text {

// Alphabetic, or general category Mn, Mc, Me, Nd or Pc.
bool isWordCharacter(char32_t codePoint);

// General category Nd.
bool isDecimalDigit(char32_t codePoint);

// The White_Space property.
bool isWhiteSpace(char32_t codePoint);

// Simple case folding (status C and S); a code point without an entry folds to itself.
char32_t simpleFold(char32_t codePoint);

// The members of one case-equivalence class, ascending. A small value that holds its members itself
// (no class has more than four), so it stays valid however long it is kept. Its iterator is not a
// pointer on purpose: a std::span cannot be taken of the temporary that caseEquivalents returns.
class CaseClass {
 public:
  static constexpr std::size_t kMaxSize = 4;

  class Iterator {
   public:
    using value_type = char32_t;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    char32_t operator*() const { return *at_; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator&) const = default;

   private:
    friend class CaseClass;
    explicit Iterator(const char32_t* at) : at_(at) {}
    const char32_t* at_ = nullptr;
  };

  CaseClass(const char32_t* members, std::size_t size);
  std::size_t size() const { return size_; }
  char32_t operator[](std::size_t index) const { return members_[index]; }
  Iterator begin() const { return Iterator(members_.data()); }
  Iterator end() const { return Iterator(members_.data() + size_); }
  bool contains(char32_t codePoint) const;

 private:
  std::array<char32_t, kMaxSize> members_{};
  std::uint8_t size_ = 0;
};

// Every code point whose simple folding equals that of codePoint, codePoint itself included.
CaseClass caseEquivalents(char32_t codePoint);

}  // namespace text
