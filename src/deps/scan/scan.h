// Reading every catalogued script as sqlxdeps reads it: tolerant of what would stop sqlxref. A script
// that cannot be read, or holds bytes that are no UTF-8, gives a warning with its place and the run goes
// on; nothing is passed over without a word.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/name.h"
#include "deps/references/references.h"

namespace deps {

// A script's text as sqlxref loads it (UTF-16LE after FF FE, else the bytes as UTF-8), with the
// warnings of getting it: unreadable (the text is then empty) or a UTF-16 payload of odd length (the
// last byte is left out). Each warning is a whole line.
struct LoadedScript {
  std::string text;
  std::vector<std::string> warnings;
  bool read = true;
};
LoadedScript loadScriptTolerantly(std::string_view path);

// What one script yields: its references, and its warnings in the order met.
struct ScannedScript {
  ScriptReferences found;
  std::vector<std::string> warnings;
  bool read = true;      // false when the file could not be read (a warning says why)
  std::string text;      // left empty, unless a visitor keeps the text for the taker
  std::string rendered;  // what a visitor made of the script where it was scanned
  std::size_t renderedRecords = 0;
  // What a visitor summed where the script was scanned, so that the taker only adds it up.
  std::vector<Edge> edges;     // in the selected contexts
  std::vector<Edge> allEdges;  // in every context
  std::size_t referencesFound = 0;
  std::size_t ambiguous = 0;  // references in the selected contexts resolved so
  std::size_t external = 0;
};

// Loads and searches scripts[i] for references to the scripts' objects (the index of indexedObjects(
// scripts), in which scripts[i] is the object at index i) on up to jobs threads (0: every core the
// process may use) and hands each result to take in the order of scripts, on the calling thread, so
// that the output is the same on any number of threads.
// onWorker, when given, is called on the thread that scanned each script, with its decoded text (gone
// once the script is taken) and its result, which it may add to (text, rendered). Calls for different
// scripts may run at once. meanwhile, when given, runs on the calling thread once the scan is under way,
// before the first script is taken.
using ScriptVisitor = std::function<void(std::size_t script, std::string_view text, ScannedScript& scanned)>;
void scanScripts(std::span<const catalogue::Name* const> scripts, std::size_t jobs,
                 const std::function<void(std::size_t script, ScannedScript& scanned)>& take,
                 const ScriptVisitor& onWorker = {}, ReferenceTexts texts = ReferenceTexts::kept,
                 const std::function<void()>& meanwhile = {});

// "sqlxdeps: warning: " and the text.
std::string warningLine(std::string_view text);

}  // namespace deps
