/*
 * Writes the page as one string: the template's head, a JSON object built by plain appending, and
 * the template's tail. Objects, edges and evidence refer to each other by array position, so each
 * writer keeps the order of its input and writes an entry even where it has nothing to show.
 * Evidence has to be written before the limits, because only then is it known whether the budget
 * ran out. Lines are cut by one window rule, used both when a reference is first made and again
 * when the page is written, and the two cuts must agree.
 */
#include "deps/html/html_page.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>

#include "deps/html/page_template.h"
#include "deps/html/script_json.h"
#include "deps/output/json_text.h"

namespace deps {
namespace {

void appendNumber(std::string& out, std::size_t value) {
  // A 64-bit value has at most 20 digits, so to_chars has room and its error code needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Distinct texts in order of first appearance, for the tables that objects index into.
class TextTable {
 public:
  std::size_t indexOf(const std::string& text) {
    // The candidate index is the table's size before the insertion, which is the position the text
    // takes if it is new. For a known text try_emplace leaves the stored index alone.
    const auto [at, added] = index_.try_emplace(text, texts_.size());
    if (added) texts_.push_back(text);
    return at->second;
  }
  void appendJson(std::string& out) const {
    out += '[';
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      if (i > 0) out += ',';
      appendJsonString(out, texts_[i], JsonEscaping::script);
    }
    out += ']';
  }

 private:
  // Maps each text to its position in texts_; both must grow together or the indexes written into
  // the records point at the wrong text.
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::string> texts_;
};

void appendObjects(std::string& out, const std::vector<PageObject>& objects) {
  TextTable databases, types;
  // The records are collected apart because the tables come first in the output but are complete
  // only once the last object has been indexed.
  std::string records = "[";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const PageObject& object = objects[i];
    if (i > 0) records += ',';
    records += '[';
    appendNumber(records, databases.indexOf(object.database));
    records += ',';
    appendNumber(records, types.indexOf(object.type));
    for (const std::string* text : {&object.name, &object.key, &object.file}) {
      records += ',';
      appendJsonString(records, *text, JsonEscaping::script);
    }
    records += ',';
    appendNumber(records, object.listPosition);
    records += ']';
  }
  records += ']';
  out += "\"databases\":";
  databases.appendJson(out);
  out += ",\"types\":";
  types.appendJson(out);
  out += ",\"objects\":";
  out += records;
}

// The array is flat, so edge i starts at position 6 * i: from, to, then the four counts in the
// order of PageContext.
void appendEdges(std::string& out, const std::vector<PageEdge>& edges) {
  out += "\"edges\":[";
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, edges[i].from);
    out += ',';
    appendNumber(out, edges[i].to);
    for (const std::size_t count : edges[i].counts) {
      out += ',';
      appendNumber(out, count);
    }
  }
  out += ']';
}

// The characters of a line of `characters` that the page shows: lineChars of them around the mention.
struct LineWindow {
  std::size_t start = 0;
  std::size_t length = 0;
};

LineWindow windowOf(std::size_t characters, std::size_t mentionStart, std::size_t mentionLength,
                    std::size_t lineChars) {
  // A line that fits is shown whole; past this point characters - lineChars cannot wrap below
  // zero.
  if (characters <= lineChars) return {0, characters};
  // A mention longer than the window counts only as long as the window, so its beginning is shown
  // and not its middle.
  const std::size_t centre = mentionStart + std::min(mentionLength, lineChars) / 2;
  // The inner min stops the subtraction at the line's start, the outer one keeps a full window at
  // its end. With 205 characters, a mention of 5 at 100 and a window of 11, the centre is 102 and
  // the window starts at 97; a mention of 1 at 204 would give 199 and is pulled back to 194.
  return {std::min(centre - std::min(centre, lineChars / 2), characters - lineChars), lineChars};
}

// One reference as six fields, its line cut to a window of lineChars characters around the mention.
std::string evidenceRecord(const PageReference& reference, std::size_t lineChars) {
  static constexpr std::string_view ellipsis = "\u2026";
  const std::size_t characters = countCharacters(reference.lineText);
  const std::size_t mentionStart = std::min(reference.mentionStart, characters);
  const auto [windowStart, windowLength] =
      windowOf(characters, mentionStart, reference.mentionLength, lineChars);
  const std::size_t windowEnd = windowStart + windowLength;
  std::string text;
  if (windowStart > 0) text += ellipsis;
  text += characterSlice(reference.lineText, windowStart, windowLength);
  if (windowEnd < characters) text += ellipsis;

  const std::size_t keptStart = std::clamp(mentionStart, windowStart, windowEnd);
  // The lower bound is keptStart, so the length written below cannot be negative, even for a
  // mention that reaches past the window.
  const std::size_t keptEnd = std::clamp(mentionStart + reference.mentionLength, keptStart, windowEnd);
  std::string record;
  appendNumber(record, reference.line);
  record += ',';
  appendNumber(record, reference.column);
  record += ',';
  appendNumber(record, static_cast<std::size_t>(reference.context));
  record += ',';
  appendJsonString(record, text, JsonEscaping::script);
  record += ',';
  // The ellipsis in front is one character of the shown text and moves the mention by one: 100 -
  // 97 + 1 = 4 for a window starting at 97.
  appendNumber(record, keptStart - windowStart + (windowStart > 0 ? 1 : 0));
  record += ',';
  appendNumber(record, keptEnd - keptStart);
  return record;
}

// Hands the budget out a round at a time, so that every edge gets its first reference before any gets a
// second; once a record does not fit, nothing more is kept, so each edge keeps a prefix of its references.
bool appendEvidence(std::string& out, const std::vector<PageEdge>& edges, const PageLimits& limits) {
  std::vector<std::string> kept(edges.size());
  std::size_t spent = 0;
  bool budgetReached = false;
  for (std::size_t round = 0; round < limits.referencesPerEdge && !budgetReached; ++round) {
    bool more = false;
    for (std::size_t i = 0; i < edges.size() && !budgetReached; ++i) {
      if (round >= edges[i].references.size()) continue;
      more = true;
      const std::string record = evidenceRecord(edges[i].references[round], limits.lineChars);
      // The added byte is for the separating comma. It is charged for an edge's first record too,
      // though none is written there; the brackets are not charged.
      if (spent + record.size() + 1 > limits.evidenceBytes) {
        budgetReached = true;
      } else {
        spent += record.size() + 1;
        if (!kept[i].empty()) kept[i] += ',';
        kept[i] += record;
      }
    }
    // No edge has a reference left in this round, so later rounds would find none either, however
    // large referencesPerEdge is.
    if (!more) break;
  }
  out += "\"evidence\":[";
  // An edge without kept references still gets an empty array, since the page pairs evidence with
  // edges by position.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += ',';
    out += '[';
    out += kept[i];
    out += ']';
  }
  out += ']';
  return budgetReached;
}

void appendCycles(std::string& out, const std::vector<PageCycle>& cycles) {
  out += "\"cycles\":[";
  for (std::size_t i = 0; i < cycles.size(); ++i) {
    if (i > 0) out += ',';
    out += "[[";
    for (std::size_t j = 0; j < cycles[i].objects.size(); ++j) {
      if (j > 0) out += ',';
      appendNumber(out, cycles[i].objects[j]);
    }
    out += "],[";
    for (std::size_t j = 0; j < cycles[i].edges.size(); ++j) {
      if (j > 0) out += ',';
      appendNumber(out, cycles[i].edges[j].from);
      out += ',';
      appendNumber(out, cycles[i].edges[j].to);
    }
    out += "]]";
  }
  out += ']';
}

void appendUnused(std::string& out, const std::vector<PageUnused>& unused) {
  out += "\"unused\":[";
  for (std::size_t i = 0; i < unused.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, unused[i].object);
    out += ',';
    // The tier is written as its enumerator's number, an index into the tiers array that htmlPage
    // writes.
    appendNumber(out, static_cast<std::size_t>(unused[i].tier));
  }
  out += ']';
}

void appendChosen(std::string& out, const std::vector<PageContext>& chosen) {
  out += "\"chosen\":[";
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, static_cast<std::size_t>(chosen[i]));
  }
  out += ']';
}

void appendLimits(std::string& out, const PageLimits& limits, bool budgetReached) {
  out += "\"limits\":{\"referencesPerEdge\":";
  appendNumber(out, limits.referencesPerEdge);
  out += ",\"lineChars\":";
  appendNumber(out, limits.lineChars);
  out += ",\"evidenceBytes\":";
  appendNumber(out, limits.evidenceBytes);
  out += ",\"budgetReached\":";
  out += budgetReached ? "true" : "false";
  out += '}';
}

}  // namespace

PageReference pageReference(std::string_view line, std::size_t lineNumber, std::size_t column,
                            PageContext context, std::size_t mentionLength, std::size_t lineChars) {
  const std::size_t characters = countCharacters(line);
  // Turns the 1-based column into a 0-based start. Column 0 is taken as 1, and a column past the
  // end becomes the end of the line, where the mention's length then drops to 0.
  const std::size_t mentionStart = std::min(column - std::min<std::size_t>(column, 1), characters);
  mentionLength = std::min(mentionLength, characters - mentionStart);
  const LineWindow window = windowOf(characters, mentionStart, mentionLength, lineChars);
  // One character more on each cut side: the page, cutting again, finds the same window and marks the cut.
  const std::size_t keptStart = window.start - std::min<std::size_t>(window.start, 1);
  const std::size_t keptEnd = std::min(window.start + window.length + 1, characters);
  // Line and column still give the place in the script; only mentionStart is counted from the cut.
  // For a window of 97 to 108 the characters 96 to 109 are kept, and a mention at 100 moves to 4.
  return {lineNumber,
          column,
          context,
          std::string(characterSlice(line, keptStart, keptEnd - keptStart)),
          mentionStart - keptStart,
          mentionLength};
}

std::string htmlPage(const PageData& data) {
  std::string out(pageTemplateHead());
  out += "{\"version\":1,\"title\":";
  appendJsonString(out, data.title, JsonEscaping::script);
  // These names are looked up by number, so their order must be that of the enumerators of
  // PageContext, and in the next line of PageTier.
  out += ",\"contexts\":[\"code\",\"dynamic\",\"string\",\"comment\"]";
  out += ",\"tiers\":[\"unreferenced\",\"comment-only\",\"string-only\",\"dynamic-only\"],";
  appendObjects(out, data.objects);
  out += ',';
  appendEdges(out, data.edges);
  out += ',';
  const bool budgetReached = appendEvidence(out, data.edges, data.limits);
  out += ',';
  appendCycles(out, data.cycles);
  out += ',';
  appendUnused(out, data.unused);
  out += ',';
  appendChosen(out, data.chosen);
  out += ',';
  appendLimits(out, data.limits, budgetReached);
  out += '}';
  out += pageTemplateTail();
  return out;
}

}  // namespace deps
