// From tokens to references. One lexing pass over the script; each string literal's text is lexed
// again, as T-SQL with its doubled quotes undone, when the scan reaches it, and each comment's text as
// words. Both nest (a string in a string's text), so the scan recurses into them depth first and the
// references come out in text order. Nesting in strings doubles the quotes at every level, so the depth
// stays below the logarithm of the text's length.
//
// Beside the chains of identifiers, two small state machines follow the tokens of each level: one marks
// what EXEC(...) and sp_executesql execute (strings and variables), the other which variable a string
// is assigned to, directly or by concatenation. A string assigned to a variable is scanned as executed,
// and when the level ends without executing that variable afterwards, its references go back from
// dynamic to string: one pass, the marking deferred.
//
// Resolution follows the chain's parts from the right: the object part (the last part, or the one
// before it for a column), then schema, database and server.
#include <algorithm>
#include <array>
#include <iterator>

#include "deps/references/references.h"

namespace deps {
namespace {

// A text being scanned: the script itself, or a string's text with its quotes undone, which points back
// to the text it was copied from.
struct Source {
  explicit Source(std::string_view whole, const Source* from = nullptr, std::size_t base = 0)
      : text(whole), parent(from), parentBase(base) {}

  std::string_view text;
  const Source* parent = nullptr;
  std::size_t parentBase = 0;      // where text[0] stands in the parent
  std::vector<std::size_t> skips;  // offsets q before which one more parent byte was dropped
  std::string storage;             // the undone text, when it differs from the parent's bytes

  std::size_t toOriginal(std::size_t offset) const {
    if (parent == nullptr) return offset;
    const auto dropped =
        static_cast<std::size_t>(std::upper_bound(skips.begin(), skips.end(), offset) - skips.begin());
    return parent->toOriginal(parentBase + offset + dropped);
  }
};

bool equalsAsciiFolded(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

std::string foldedVariable(std::string_view text) {
  std::string folded;
  appendFolded(folded, text);
  return folded;
}

// The text between a quoted identifier's delimiters, its doubled closing quotes not undone.
std::string_view insideQuotes(std::string_view quoted, bool terminated) {
  return quoted.substr(1, quoted.size() - (terminated ? 2 : 1));
}

// The inside of a quoted identifier with its doubled closing quotes undone, folded.
void appendUnquotedFolded(std::string& out, std::string_view quoted, bool terminated) {
  const char close = quoted.front() == '[' ? ']' : '"';
  const std::string_view inside = insideQuotes(quoted, terminated);
  std::string unquoted;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    unquoted.push_back(inside[i]);
    if (inside[i] == close && i + 1 < inside.size() && inside[i + 1] == close) ++i;
  }
  appendFolded(out, unquoted);
}

// Per folded variable name, one more than the offset of its last execution.
using ExecutedVariables = std::unordered_map<std::string, std::size_t>;

// What EXEC(...) and sp_executesql execute in one level's tokens.
class ExecTracker {
 public:
  // False for a token that onToken would pass over: in the idle state, anything but an identifier as long
  // as exec, execute or sp_executesql.
  bool mayUse(const Token& token) const {
    if (state_ != State::idle) return true;
    const std::size_t length = token.end - token.begin;
    return token.kind == TokenKind::identifier && (length == 4 || length == 7 || length == 13);
  }
  // Whether token stands where it is executed; records executed variables in executed.
  bool onToken(const Token& token, std::string_view text, ExecutedVariables& executed) {
    for (;;) {
      switch (state_) {
        case State::idle:
          if (token.kind == TokenKind::identifier) {
            const std::string_view word = text.substr(token.begin, token.end - token.begin);
            if (equalsAsciiFolded(word, "exec") || equalsAsciiFolded(word, "execute"))
              state_ = State::afterExec;
            if (equalsAsciiFolded(word, "sp_executesql")) state_ = State::statementStart;
          }
          return false;
        case State::afterExec:
          if (token.kind == TokenKind::leftParen) {
            state_ = State::parens;
            depth_ = 1;
            return false;
          }
          state_ = State::idle;
          continue;
        case State::parens:
          if (token.kind == TokenKind::leftParen) ++depth_;
          if (token.kind == TokenKind::rightParen && --depth_ == 0) state_ = State::idle;
          return executes(token, text, executed);
        case State::statementStart:
          if (token.kind == TokenKind::variable) {
            candidate_ = token;
            state_ = State::afterFirstVariable;
            return false;
          }
          state_ = State::argument;
          expectOperand_ = true;
          depth_ = 0;
          continue;
        case State::afterFirstVariable:
          state_ = State::argument;
          depth_ = 0;
          if (token.kind == TokenKind::equals) {  // @stmt = ...
            expectOperand_ = true;
            return false;
          }
          executes(candidate_, text, executed);
          expectOperand_ = false;
          continue;
        case State::argument:
          return argument(token, text, executed);
      }
    }
  }

 private:
  enum class State { idle, afterExec, parens, statementStart, afterFirstVariable, argument };

  static bool executes(const Token& token, std::string_view text, ExecutedVariables& executed) {
    if (token.kind == TokenKind::variable) {
      std::size_t& last = executed[foldedVariable(text.substr(token.begin, token.end - token.begin))];
      last = std::max(last, token.begin + 1);
    }
    return token.kind == TokenKind::string;
  }

  // The statement argument: strings and variables joined by +, and parentheses.
  bool argument(const Token& token, std::string_view text, ExecutedVariables& executed) {
    if (depth_ > 0 || token.kind == TokenKind::leftParen) {
      if (token.kind == TokenKind::leftParen) ++depth_;
      if (token.kind == TokenKind::rightParen && --depth_ == 0) expectOperand_ = false;
      return executes(token, text, executed);
    }
    if (expectOperand_ && (token.kind == TokenKind::string || token.kind == TokenKind::variable)) {
      expectOperand_ = false;
      return executes(token, text, executed);
    }
    if (!expectOperand_ && token.kind == TokenKind::plus) {
      expectOperand_ = true;
      return false;
    }
    state_ = State::idle;
    return onToken(token, text, executed);
  }

  State state_ = State::idle;
  std::size_t depth_ = 0;
  bool expectOperand_ = false;
  Token candidate_;
};

// Which variable a string is assigned to: @v = ..., @v += ..., DECLARE @v TYPE(...) = ..., with the
// expression of operands joined by + (and calls in parentheses).
class AssignmentTracker {
 public:
  // False for a token that onToken would pass over: in the idle state, anything but a variable.
  bool mayUse(const Token& token) const { return state_ != State::idle || token.kind == TokenKind::variable; }
  // The variable whose assignment token belongs to, or null.
  const Token* onToken(const Token& token) {
    for (;;) {
      switch (state_) {
        case State::idle:
          if (token.kind == TokenKind::variable) {
            variable_ = token;
            state_ = State::afterVariable;
          }
          return nullptr;
        case State::afterVariable:
          if (token.kind == TokenKind::equals) return enterExpression();
          if (token.kind == TokenKind::plus) {
            state_ = State::afterPlus;
            return nullptr;
          }
          if (token.kind == TokenKind::identifier) {
            state_ = State::type;
            depth_ = 0;
            return nullptr;
          }
          state_ = State::idle;
          continue;
        case State::afterPlus:
          if (token.kind == TokenKind::equals) return enterExpression();
          state_ = State::idle;
          continue;
        case State::type:
          if (depth_ > 0 || token.kind == TokenKind::leftParen) {
            if (token.kind == TokenKind::leftParen) ++depth_;
            if (token.kind == TokenKind::rightParen) --depth_;
            return nullptr;
          }
          if (token.kind == TokenKind::identifier) return nullptr;
          if (token.kind == TokenKind::equals) return enterExpression();
          state_ = State::idle;
          continue;
        case State::expression:
          if (depth_ > 0 || token.kind == TokenKind::leftParen) {
            if (token.kind == TokenKind::leftParen) ++depth_;
            if (token.kind == TokenKind::rightParen && --depth_ == 0) expectOperand_ = false;
            return &variable_;
          }
          if (expectOperand_ && isOperand(token.kind)) {
            expectOperand_ = false;
            return &variable_;
          }
          if (!expectOperand_ && (token.kind == TokenKind::plus || token.kind == TokenKind::dot)) {
            expectOperand_ = true;
            return &variable_;
          }
          state_ = State::idle;
          continue;
      }
    }
  }

 private:
  enum class State { idle, afterVariable, afterPlus, type, expression };

  static bool isOperand(TokenKind kind) {
    return kind == TokenKind::string || kind == TokenKind::variable || kind == TokenKind::identifier ||
           kind == TokenKind::quotedIdentifier || kind == TokenKind::number;
  }

  const Token* enterExpression() {
    state_ = State::expression;
    expectOperand_ = true;
    depth_ = 0;
    return nullptr;
  }

  State state_ = State::idle;
  Token variable_;
  std::size_t depth_ = 0;
  bool expectOperand_ = false;
};

struct Part {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool quoted = false;
  bool terminated = true;
  bool escapes = false;  // a quoted part holding a doubled closing quote
  TextPosition position;
};

// What one level's scan carries from token to token besides its chain: the two trackers. Copied where
// a long script is split, so that each part starts as the whole scan would have stood there.
struct Trackers {
  ExecTracker exec;
  AssignmentTracker assignment;
};

// Where a part of a long script begins: before a token at which no chain is open.
struct PartStart {
  std::size_t at = 0;
  TextPosition position;
  Trackers trackers;
};

// The strings of a level that were assigned to a variable and scanned as executed, and the variables
// the level executes: settled when the level ends, by turning back to string what no later execution
// runs. A long script's parts keep theirs apart until they are joined.
struct Deferred {
  struct Assigned {
    std::string variable;     // folded
    std::size_t at;           // offset of the string
    std::size_t first, last;  // its references
  };
  ExecutedVariables executed;
  std::vector<Assigned> assigned;

  void settle(std::vector<Reference>& references) const {
    for (const Assigned& a : assigned) {
      const auto found = executed.find(a.variable);
      const bool runLater = found != executed.end() && found->second > a.at + 1;
      if (runLater) continue;
      for (std::size_t i = a.first; i < a.last; ++i) {
        if (references[i].context == Context::dynamic) references[i].context = Context::string;
      }
    }
  }
};

class ScriptScanner {
 public:
  ScriptScanner(const ObjectIndex& index, std::size_t from, std::string_view text, ReferenceTexts texts,
                ScriptReferences& out)
      : index_(index), from_(from), original_(text), texts_(texts), out_(out) {}

  void scan() {
    Source source(original_);
    Lexer lexer(original_, LexMode::code);
    scanCode(source, lexer, Context::code, nullptr);
    out_.warnings = lexer.warnings();
    out_.firstMalformed = lexer.firstMalformed();
  }

  // The places to split the script at, about every partBytes, with the lexer's warnings: the top level's
  // tokens and trackers followed without resolving or scanning anything.
  std::vector<PartStart> partStarts(std::size_t partBytes) {
    std::vector<PartStart> starts(1);
    Source source(original_);
    Lexer lexer(original_, LexMode::code);
    Level level(source, Context::code, nullptr);
    Trackers trackers;
    Deferred ignored;
    resolving_ = false;
    std::size_t next = partBytes;
    scanTokens(level, lexer, trackers, ignored, SIZE_MAX, [&](const Token& token) {
      if (token.begin < next || level.partCount > 0) return;
      starts.push_back({token.begin, token.position, trackers});
      next = token.begin + partBytes;
    });
    resolving_ = true;
    out_.warnings = lexer.warnings();
    out_.firstMalformed = lexer.firstMalformed();
    return starts;
  }

  // The references of the top level's tokens from start up to the first token at or after stop.
  void scanPart(const PartStart& start, std::size_t stop, Deferred& deferred) {
    Source source(original_);
    // The first part starts where the whole text does (past a byte order mark); the others at a token.
    Lexer lexer = start.at == 0 ? Lexer(original_, LexMode::code)
                                : Lexer(original_, LexMode::code, start.at, start.position);
    Level level(source, Context::code, nullptr);
    Trackers trackers = start.trackers;
    scanTokens(level, lexer, trackers, deferred, stop, [](const Token&) {});
  }

 private:
  // One level of code: the script, or a string's text.
  struct Level {
    Level(const Source& text, Context where, Locator* places)
        : source(text), context(where), locator(places) {}
    const Source& source;
    Context context;
    Locator* locator;  // null at the top, where tokens carry their own places
    std::array<Part, 4> parts{};
    std::size_t partCount = 0;
    bool afterDot = false;
    bool words = false;
  };

  void scanCode(const Source& source, Lexer& lexer, Context context, Locator* locator) {
    Level level(source, context, locator);
    Trackers trackers;
    Deferred deferred;
    scanTokens(level, lexer, trackers, deferred, SIZE_MAX, [](const Token&) {});
    deferred.settle(out_.references);
  }

  // The level's tokens up to the end or the first that begins at or after stop; beforeToken sees each
  // before it is taken.
  template <typename BeforeToken>
  void scanTokens(Level& level, Lexer& lexer, Trackers& trackers, Deferred& deferred, std::size_t stop,
                  BeforeToken beforeToken) {
    const std::string_view text = level.source.text;
    const Context context = level.context;
    while (const auto token = lexer.next()) {
      if (token->begin >= stop) break;
      beforeToken(*token);
      if (token->kind == TokenKind::lineComment || token->kind == TokenKind::blockComment) {
        flush(level);
        if (resolving_) scanComment(level, *token);
        continue;
      }
      chainToken(level, *token);
      ExecTracker& exec = trackers.exec;
      AssignmentTracker& assignment = trackers.assignment;
      const bool executes = exec.mayUse(*token) && exec.onToken(*token, text, deferred.executed);
      const Token* assignedTo = assignment.mayUse(*token) ? assignment.onToken(*token) : nullptr;
      if (token->kind != TokenKind::string || !resolving_) continue;
      Context inner = Context::string;
      const bool live = context == Context::code || context == Context::dynamic;
      if (live && (executes || assignedTo != nullptr)) inner = Context::dynamic;
      const std::size_t first = out_.references.size();
      scanString(level, *token, inner);
      if (live && !executes && assignedTo != nullptr) {
        deferred.assigned.push_back(
            {foldedVariable(text.substr(assignedTo->begin, assignedTo->end - assignedTo->begin)),
             token->begin, first, out_.references.size()});
      }
    }
    flush(level);
  }

  Locator& locatorFor(Level& level, const Token& token, std::optional<Locator>& own) {
    if (level.locator != nullptr) return *level.locator;
    own.emplace(original_, token.begin, token.position);
    return *own;
  }

  void scanComment(Level& level, const Token& token) {
    const std::size_t open = 2;
    const std::size_t close = token.kind == TokenKind::blockComment && token.terminated ? 2 : 0;
    Source source(level.source.text.substr(token.begin + open, token.end - token.begin - open - close),
                  &level.source, token.begin + open);
    std::optional<Locator> own;
    Level inner(source, Context::comment, &locatorFor(level, token, own));
    inner.words = true;
    Lexer lexer(source.text, LexMode::words);
    while (const auto word = lexer.next()) chainToken(inner, *word);
    flush(inner);
  }

  void scanString(Level& level, const Token& token, Context context) {
    const std::size_t open = token.national ? 2 : 1;
    const std::size_t close = token.terminated ? 1 : 0;
    const std::string_view inside =
        level.source.text.substr(token.begin + open, token.end - token.begin - open - close);
    Source source(inside, &level.source, token.begin + open);
    if (token.hasEscapes) {
      for (std::size_t i = 0; i < inside.size(); ++i) {
        source.storage.push_back(inside[i]);
        if (inside[i] == '\'' && i + 1 < inside.size() && inside[i + 1] == '\'') {
          ++i;
          source.skips.push_back(source.storage.size());
        }
      }
      source.text = source.storage;
    }
    std::optional<Locator> own;
    Locator& locator = locatorFor(level, token, own);
    Lexer lexer(source.text, LexMode::code);
    scanCode(source, lexer, context, &locator);
  }

  // Field by field: a part built whole and copied in was read back across its fresh narrow stores,
  // which stalled the busiest loop of the scan.
  static void setPart(Part& part, const Token& token, std::size_t end, bool quoted) {
    part.begin = token.begin;
    part.end = end;
    part.quoted = quoted;
    part.terminated = quoted ? token.terminated : true;
    part.escapes = quoted && token.hasEscapes;
    part.position = token.position;
  }

  void chainToken(Level& level, const Token& token) {
    const bool isPart = token.kind == TokenKind::identifier || token.kind == TokenKind::quotedIdentifier;
    if (level.words && level.partCount > 0 && token.begin != lastEnd_) flush(level);
    lastEnd_ = token.end;
    if (token.kind == TokenKind::dot) {
      if (level.partCount == 0) return;
      if (level.afterDot) {
        if (level.partCount == 4) return flush(level);
        setPart(level.parts[level.partCount++], token, token.begin, false);
      }
      level.afterDot = true;
      return;
    }
    if (!isPart) return flush(level);
    if (level.partCount > 0 && (!level.afterDot || level.partCount == 4)) flush(level);
    setPart(level.parts[level.partCount++], token, token.end, token.kind == TokenKind::quotedIdentifier);
    level.afterDot = false;
  }

  void flush(Level& level) {
    std::size_t count = level.partCount;
    level.partCount = 0;
    level.afterDot = false;
    while (count > 0 && level.parts[count - 1].begin == level.parts[count - 1].end) --count;
    if (count > 0 && resolving_) resolve(level, count);
  }

  std::string& folded(const Level& level, std::size_t part) {
    std::string& out = folds_[part];
    if (foldedDone_[part]) return out;
    foldedDone_[part] = true;
    const Part& p = level.parts[part];
    out.clear();
    if (p.escapes) {
      appendUnquotedFolded(out, level.source.text.substr(p.begin, p.end - p.begin), p.terminated);
    } else {
      appendFolded(out, asWritten(level, part));
    }
    if (!hashedDone_[part]) {
      hashedDone_[part] = true;
      hashes_[part] = {};
      hashes_[part].add(out);
    }
    return out;
  }

  // The bytes that fold to the part's folded text as they stand, no quote to undo: a plain identifier,
  // or the inside of a quoted one that holds no doubled closing quote. Empty for any other.
  std::string_view asWritten(const Level& level, std::size_t part) const {
    const Part& p = level.parts[part];
    const std::string_view text = level.source.text.substr(p.begin, p.end - p.begin);
    if (!p.quoted) return text;
    return p.escapes ? std::string_view() : insideQuotes(text, p.terminated);
  }

  // The hash of the part's folded text; for an ASCII name as written, which nearly every one is, without
  // folding it into a string, since most parts name nothing and are never looked at again.
  const NameHash& hashOf(const Level& level, std::size_t part) {
    if (hashedDone_[part]) return hashes_[part];
    if (const std::string_view written = asWritten(level, part); !written.empty()) {
      hashes_[part] = {};
      if (hashes_[part].addFoldedAscii(written)) {
        hashedDone_[part] = true;
        return hashes_[part];
      }
    }
    folded(level, part);
    return hashes_[part];
  }

  // A part is empty when it is a quoted identifier with nothing inside; plain identifiers never are.
  bool foldsEmpty(const Level& level, std::size_t part) const {
    const Part& p = level.parts[part];
    return p.quoted && p.end - p.begin == (p.terminated ? 2u : 1u);
  }

  std::span<const std::uint32_t> singleNamed(const Level& level, std::size_t part) {
    const std::uint64_t hash = hashOf(level, part).value();
    if (!index_.mayName(hash)) return {};
    return index_.named(folded(level, part), hash);
  }

  // Most chains name nothing: the hash rules them out before their texts are folded and joined.
  std::span<const std::uint32_t> dottedNamed(const Level& level, std::size_t part) {
    if (part == 0 || level.parts[part - 1].begin == level.parts[part - 1].end) return {};
    NameHash hash = hashOf(level, part - 1);
    hash.addDot();
    const std::string_view written = asWritten(level, part);
    NameHash ascii = hash;
    if (!written.empty() && ascii.addFoldedAscii(written)) {
      hash = ascii;
    } else {
      hash.add(folded(level, part));
    }
    if (!index_.mayName(hash.value())) return {};
    dotted_ = folded(level, part - 1);
    dotted_ += '.';
    dotted_ += folded(level, part);
    return index_.named(dotted_, hash.value());
  }

  void resolve(const Level& level, std::size_t count) {
    foldedDone_ = {};
    hashedDone_ = {};
    std::span<const std::uint32_t> single;
    std::span<const std::uint32_t> dotted;
    std::size_t objectPart = count;
    for (std::size_t k = count; k-- > 0 && count - k <= 2;) {
      if (level.parts[k].begin == level.parts[k].end || foldsEmpty(level, k)) continue;
      single = singleNamed(level, k);
      dotted = dottedNamed(level, k);
      if (!single.empty() || !dotted.empty()) {
        objectPart = k;
        break;
      }
    }
    if (objectPart == count) return;

    // Every object the chain names, ascending: the index's lists are, and mostly only one has any.
    std::span<const std::uint32_t> named = single.empty() ? dotted : single;
    if (!single.empty() && !dotted.empty()) {
      named_.clear();
      std::set_union(single.begin(), single.end(), dotted.begin(), dotted.end(), std::back_inserter(named_));
      named = named_;
    }

    Reference& reference = out_.references.emplace_back();  // made in place: no move, no destruction
    reference.from = static_cast<std::uint32_t>(from_);
    reference.context = level.context;
    chooseTargets(level, objectPart, single, dotted, reference);
    for (const std::uint32_t object : named) {
      if (!std::binary_search(reference.to.begin(), reference.to.end(), object))
        reference.also.push_back(object);
    }
    reference.self = std::binary_search(reference.to.begin(), reference.to.end(), from_);
    place(level, count, reference);
  }

  void chooseTargets(const Level& level, std::size_t k, std::span<const std::uint32_t> single,
                     std::span<const std::uint32_t> dotted, Reference& reference) {
    const auto present = [&](std::size_t part) { return level.parts[part].begin != level.parts[part].end; };
    bool bySchema = !dotted.empty();
    std::vector<std::uint32_t>& chosen = chosen_;
    chosen.assign(bySchema ? dotted.begin() : single.begin(), bySchema ? dotted.end() : single.end());
    if (!bySchema && k >= 1 && present(k - 1)) {
      const std::string& schema = folded(level, k - 1);
      if (schema != "dbo" && index_.isSchema(schema)) chosen.clear();
    }
    // Ascending as the index lists them; the filters below keep the order.
    if (k >= 2 && present(k - 2)) {
      const std::uint32_t database = index_.findDatabase(folded(level, k - 2));
      if (database == ObjectIndex::kNone) {
        reference.resolution = Resolution::external;
        return;
      }
      std::erase_if(chosen, [&](std::size_t object) { return index_.databaseOf(object) != database; });
      reference.resolution = Resolution::qualified;
    } else {
      const std::uint32_t own = index_.databaseOf(from_);
      const bool anyHere = std::any_of(chosen.begin(), chosen.end(),
                                       [&](std::size_t object) { return index_.databaseOf(object) == own; });
      if (anyHere) {
        std::erase_if(chosen, [&](std::size_t object) { return index_.databaseOf(object) != own; });
      }
      reference.resolution = bySchema  ? Resolution::qualified
                             : anyHere ? Resolution::sameDatabase
                                       : Resolution::crossDatabase;
    }
    if (chosen.empty()) reference.resolution = Resolution::unresolved;
    if (chosen.size() > 1) reference.resolution = Resolution::ambiguous;
    reference.to = ObjectList(chosen.begin(), chosen.end());
  }

  void place(const Level& level, std::size_t count, Reference& reference) {
    const Part& first = level.parts[0];
    const Part& last = level.parts[count - 1];
    const std::size_t begin = level.source.toOriginal(first.begin);
    const std::size_t end = level.source.toOriginal(last.end - 1) + 1;
    if (texts_ == ReferenceTexts::kept) reference.text.assign(original_.substr(begin, end - begin));
    const TextPosition position =
        level.locator == nullptr ? first.position : level.locator->positionOf(begin);
    reference.line = position.line;
    reference.column = position.column;
  }

  const ObjectIndex& index_;
  std::size_t from_;
  std::string_view original_;
  ReferenceTexts texts_;
  ScriptReferences& out_;
  bool resolving_ = true;  // false while a long script's places to split are found
  std::size_t lastEnd_ = 0;
  std::array<std::string, 4> folds_;
  std::array<bool, 4> foldedDone_{};
  std::array<bool, 4> hashedDone_{};
  std::array<NameHash, 4> hashes_{};
  std::string dotted_;
  std::vector<std::uint32_t> named_;
  std::vector<std::uint32_t> chosen_;
};

}  // namespace

namespace {

// Scripts name a catalogued object about once in every hundred bytes or more often: room for that many
// references saves most of the vector's doublings, each a copy of every reference so far.
constexpr std::size_t kBytesPerReference = 96;

// A long script in parts scanned at once: the places to split found in one pass over the top level's
// tokens (the cheap part of the work), each part then scanned from its place with the trackers as they
// stood there, and the parts joined in order with their deferred strings settled over the whole script.
ScriptReferences findInParts(const ObjectIndex& index, std::size_t from, std::string_view text,
                             ReferenceTexts texts, const TextSplit& split) {
  ScriptReferences out;
  const std::vector<PartStart> starts =
      ScriptScanner(index, from, text, texts, out).partStarts(split.partBytes);
  std::vector<ScriptReferences> parts(starts.size());
  std::vector<Deferred> deferred(starts.size());
  split.runParts(starts.size(), [&](std::size_t part) {
    const std::size_t stop = part + 1 < starts.size() ? starts[part + 1].at : SIZE_MAX;
    parts[part].references.reserve((std::min(stop, text.size()) - starts[part].at) / kBytesPerReference);
    ScriptScanner(index, from, text, texts, parts[part]).scanPart(starts[part], stop, deferred[part]);
  });
  std::size_t total = 0;
  for (const ScriptReferences& part : parts) total += part.references.size();
  out.references.reserve(total);
  Deferred whole;
  for (std::size_t part = 0; part < parts.size(); ++part) {
    const std::size_t base = out.references.size();
    for (auto& [variable, last] : deferred[part].executed) {
      std::size_t& at = whole.executed[variable];
      at = std::max(at, last);
    }
    for (Deferred::Assigned& assigned : deferred[part].assigned) {
      assigned.first += base;
      assigned.last += base;
      whole.assigned.push_back(std::move(assigned));
    }
    std::vector<Reference>& found = parts[part].references;
    out.references.insert(out.references.end(), std::make_move_iterator(found.begin()),
                          std::make_move_iterator(found.end()));
    found = {};  // each part let go as it is joined: the script is held about once, not twice
  }
  whole.settle(out.references);
  return out;
}

}  // namespace

ScriptReferences findReferences(const ObjectIndex& index, std::size_t from, std::string_view text,
                                ReferenceTexts texts, const TextSplit& split) {
  if (split.runParts && split.partBytes > 0 && text.size() >= 2 * split.partBytes &&
      text.size() >= split.fromBytes)
    return findInParts(index, from, text, texts, split);
  ScriptReferences out;
  out.references.reserve(text.size() / kBytesPerReference);
  ScriptScanner(index, from, text, texts, out).scan();
  return out;
}

}  // namespace deps
