// A plain recursive backtracker over the syntax tree, the definition that every matcher of the engine
// is held against in the tests and the fuzz targets. It tries the ways of matching in priority order and
// takes the first that succeeds, refusing only an iteration of an unbounded repetition that takes nothing
// (which would otherwise loop for ever). It takes exponential time on patterns like (a*)*b, and stack in
// proportion to its steps, so callers that feed it arbitrary patterns give it a budget.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "patterns/pattern.h"
#include "patterns/subject.h"
#include "patterns/syntax.h"

namespace patterns::testing_support {

class ReferenceMatcher {
 public:
  // Thrown when a search with a budget runs out of it.
  struct GaveUp {};

  // Without a budget the search runs to its end, however long that takes. With one, it throws GaveUp
  // once it has taken that many steps, or nested its ways of matching that deep.
  ReferenceMatcher(const Syntax& syntax, std::string_view subject, std::size_t stepBudget = kUnlimited)
      : syntax_(syntax),
        text_(subject),
        captures_(2 * (syntax.groupCount + 1), kUnset),
        budget_(stepBudget) {}

  std::optional<MatchResult> search() {
    for (std::size_t start = 0;; start += characterAt(text_, start).length) {
      std::fill(captures_.begin(), captures_.end(), kUnset);
      const bool found = match(*syntax_.root, start, [&](std::size_t end) {
        captures_[0] = start;
        captures_[1] = end;
        return true;
      });
      if (found) {
        MatchResult result;
        for (std::size_t g = 0; g < captures_.size() / 2; ++g) {
          Span span;
          if (captures_[2 * g] != kUnset) span = {captures_[2 * g], captures_[2 * g + 1], true};
          result.groups.push_back(span);
        }
        return result;
      }
      if (start == text_.size()) return std::nullopt;
    }
  }

 private:
  using Continuation = std::function<bool(std::size_t)>;
  static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);
  static constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);
  // Every step nests the continuations one level deeper; past this the stack itself is at risk.
  static constexpr std::size_t kMaxDepth = 4000;

  struct Depth {
    explicit Depth(std::size_t& depth) : depth_(depth) { ++depth_; }
    ~Depth() { --depth_; }
    std::size_t& depth_;
  };

  bool wordBefore(std::size_t p) const { return p > 0 && isWord(characterBefore(text_, p).codePoint); }
  bool wordAt(std::size_t p) const { return p < text_.size() && isWord(characterAt(text_, p).codePoint); }

  bool oneCharacter(std::size_t p, const std::function<bool(char32_t)>& accepts, const Continuation& next) {
    if (p == text_.size()) return false;
    const text::DecodedCharacter c = characterAt(text_, p);
    return accepts(c.codePoint) && next(p + c.length);
  }

  bool match(const Node& node, std::size_t p, const Continuation& next) {
    const Depth nested(depth_);
    if (budget_ != kUnlimited && (++steps_ > budget_ || depth_ > kMaxDepth)) throw GaveUp{};
    switch (node.kind) {
      case Node::Kind::empty:
        return next(p);
      case Node::Kind::literal:
        return oneCharacter(
            p,
            [&](char32_t c) {
              return std::find(node.characters.begin(), node.characters.end(), c) != node.characters.end();
            },
            next);
      case Node::Kind::charClass:
        return oneCharacter(
            p, [&](char32_t c) { return node.charClass.contains(c); }, next);
      case Node::Kind::anyButLineEnd:
        return oneCharacter(
            p, [](char32_t c) { return c != '\n' && c != '\r'; }, next);
      case Node::Kind::assertion: {
        bool holds = false;
        switch (node.assertion) {
          case Assertion::beginText:
            holds = p == 0;
            break;
          case Assertion::endText:
            holds = p == text_.size();
            break;
          case Assertion::endTextOrFinalLine:
            holds = p == text_.size() || (p + 1 == text_.size() && text_[p] == '\n');
            break;
          case Assertion::wordBoundary:
            holds = wordBefore(p) != wordAt(p);
            break;
          case Assertion::notWordBoundary:
            holds = wordBefore(p) == wordAt(p);
            break;
        }
        return holds && next(p);
      }
      case Node::Kind::concat:
        return concat(node, 0, p, next);
      case Node::Kind::alternate:
        for (const auto& child : node.children) {
          if (match(*child, p, next)) return true;
        }
        return false;
      case Node::Kind::capture: {
        const std::size_t slot = 2 * static_cast<std::size_t>(node.group);
        return match(*node.children[0], p, [&, p](std::size_t end) {
          const std::size_t oldBegin = captures_[slot], oldEnd = captures_[slot + 1];
          captures_[slot] = p;
          captures_[slot + 1] = end;
          if (next(end)) return true;
          captures_[slot] = oldBegin;
          captures_[slot + 1] = oldEnd;
          return false;
        });
      }
      case Node::Kind::repeat:
        return repeat(node, 0, p, next);
    }
    return false;
  }

  bool concat(const Node& node, std::size_t index, std::size_t p, const Continuation& next) {
    if (index == node.children.size()) return next(p);
    return match(*node.children[index], p,
                 [&, index](std::size_t q) { return concat(node, index + 1, q, next); });
  }

  bool repeat(const Node& node, int count, std::size_t p, const Continuation& next) {
    const Node& body = *node.children[0];
    if (node.possessive) {
      // The longest run up to the maximum, and nothing shorter.
      std::size_t q = p;
      int taken = 0;
      while ((node.max < 0 || taken < node.max) && match(body, q, [&](std::size_t after) {
               q = after;
               return true;
             })) {
        ++taken;
      }
      return taken >= node.min && next(q);
    }
    if (count < node.min) {
      return match(body, p, [&, count](std::size_t q) { return repeat(node, count + 1, q, next); });
    }
    if (node.max >= 0 && count >= node.max) return next(p);
    const bool unbounded = node.max < 0;
    auto iterate = [&] {
      return match(body, p, [&, count, p](std::size_t q) {
        if (unbounded && q == p) return false;
        return repeat(node, count + 1, q, next);
      });
    };
    if (node.greedy) return iterate() || next(p);
    return next(p) || iterate();
  }

  const Syntax& syntax_;
  std::string_view text_;
  std::vector<std::size_t> captures_;
  std::size_t budget_;
  std::size_t steps_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace patterns::testing_support
