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
  std::string rendered;  // what the render function of scanScripts made of it, if one was given
};

// Turns a scanned script into bytes on the thread that scanned it.
using ScriptRenderer = std::function<std::string(const ScannedScript& scanned)>;

// Loads and searches scripts[i] against index on up to jobs threads (0: every core the process may
// use) and hands each result to take in the order of scripts, on the calling thread, so that the
// output is the same on any number of threads. scripts[i] is the object at index i of index. render,
// when given, fills each result's rendered text on the scanning thread.
void scanScripts(std::span<const catalogue::Name* const> scripts, const ObjectIndex& index, std::size_t jobs,
                 const std::function<void(std::size_t script, ScannedScript& scanned)>& take,
                 const ScriptRenderer& render = {});

// "sqlxdeps: warning: " and the text.
std::string warningLine(std::string_view text);

}  // namespace deps
