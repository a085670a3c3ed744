#include "deps/scan/scan.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "failure.h"
#include "platform/file_size.h"
#include "platform/files.h"
#include "text/utf16.h"
#include "work/ordered_batch.h"
#include "work/pool.h"

namespace deps {
namespace {

// Scripts in flight per thread. While a long script holds the taker up, the threads fill the window and
// then wait: 32 keep them busy through most of a 3 MB script at little memory (16 were about 5% slower
// on the 10k corpus); 96 were faster still but held 15 MB more references in flight.
constexpr std::size_t kScriptsPerThread = 32;

// The longest scripts, those that alone hold more than 1 / (workers * kLongShare) of the text, are started
// first, ahead of their turn: scanned at its turn, the 3 MB script of the 10k corpus held the taker up
// for about 30 ms while the window behind it filled and the threads went idle. A share of 1/64 per worker
// starts a few more than the very longest, which was a little faster still and held no more memory than 1/8.
// Those started ahead are at most kMaxAhead and kAheadBytes of text, which bounds the results held until
// their turn.
constexpr std::uint64_t kLongShare = 64;
constexpr std::size_t kMaxAhead = 16;
constexpr std::uint64_t kAheadBytes = std::uint64_t{64} << 20;
// A script that holds more than a worker's share of the whole text holds the end of the run up even when
// started first, since it alone takes a thread longer than the other scripts take each: it is scanned in
// parts of about kPartBytes at once. (Left whole up to two shares, the 3 MB script of the 10k corpus ran
// for 62 ms of a 74 ms scan on 15 threads, which idled behind it at its turn; split, the scan took 65 ms.)
// Shorter ones are left whole, since the parts' first pass over the tokens and their join cost time and
// memory of their own.
constexpr std::uint64_t kSplitShares = 1;
constexpr std::size_t kPartBytes = std::size_t{128} << 10;
// Sizes asked of the system in parts of this many scripts, on the pool.
constexpr std::size_t kSizesPerPart = 256;

std::string place(std::string_view path, const TextPosition& position) {
  return std::string(path) + ":" + std::to_string(position.line) + ":" + std::to_string(position.column);
}

std::string_view openConstruct(LexWarningKind kind) {
  switch (kind) {
    case LexWarningKind::unterminatedComment:
      return "a comment";
    case LexWarningKind::unterminatedString:
      return "a string";
    case LexWarningKind::unterminatedQuotedIdentifier:
      return "a quoted identifier";
  }
  return "a construct";
}

ScannedScript scan(const catalogue::Name& script, std::size_t object, const ObjectIndex& index,
                   const ScriptVisitor& onWorker, ReferenceTexts texts, const TextSplit& split) {
  LoadedScript loaded = loadScriptTolerantly(script.path());
  ScannedScript scanned;
  scanned.found = findReferences(index, object, loaded.text, texts, split);
  scanned.warnings = std::move(loaded.warnings);
  scanned.read = loaded.read;
  if (onWorker) onWorker(object, loaded.text, scanned);
  if (scanned.found.firstMalformed) {
    scanned.warnings.push_back(warningLine(place(script.path(), *scanned.found.firstMalformed) +
                                           ": bytes that are no UTF-8; each such sequence is read as one "
                                           "character of no name"));
  }
  for (const LexWarning& open : scanned.found.warnings) {
    scanned.warnings.push_back(warningLine(place(script.path(), open.position) + ": " +
                                           std::string(openConstruct(open.kind)) +
                                           " that is never closed runs to the end of the text"));
  }
  return scanned;
}

// What the longest scripts get when the pool has threads: the scripts to start ahead, in script order
// (the longest few, scanned while the others go by in order), and the length from which a script is
// scanned in parts.
struct LongScripts {
  std::vector<std::size_t> ahead;
  std::uint64_t splitFrom = UINT64_MAX;
};

LongScripts findLongScripts(std::span<const catalogue::Name* const> scripts, work::Pool& pool) {
  if (pool.threads() == 0 || scripts.size() < 2) return {};
  std::vector<std::uint64_t> sizes(scripts.size());
  const std::size_t parts = (scripts.size() + kSizesPerPart - 1) / kSizesPerPart;
  pool.runParts(parts, [&](std::size_t part) {
    const std::size_t end = std::min(scripts.size(), (part + 1) * kSizesPerPart);
    for (std::size_t script = part * kSizesPerPart; script < end; ++script)
      sizes[script] = platform::fileSize(scripts[script]->path());
  });
  std::uint64_t total = 0;
  for (const std::uint64_t size : sizes) total += size;
  LongScripts found;
  found.splitFrom = kSplitShares * total / pool.workers() + 1;
  const std::uint64_t longer = total / (pool.workers() * kLongShare);
  std::vector<std::size_t> longest;
  for (std::size_t script = 0; script < scripts.size(); ++script)
    if (sizes[script] > longer) longest.push_back(script);
  std::ranges::sort(longest, [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  std::vector<std::size_t>& ahead = found.ahead;
  std::uint64_t held = 0;
  for (const std::size_t script : longest) {
    if (ahead.size() == kMaxAhead || held + sizes[script] > kAheadBytes) break;
    held += sizes[script];
    ahead.push_back(script);
  }
  std::ranges::sort(ahead);
  return found;
}

}  // namespace

std::string warningLine(std::string_view text) {
  return "sqlxdeps: warning: " + std::string(text);
}

LoadedScript loadScriptTolerantly(std::string_view path) {
  LoadedScript loaded;
  std::string bytes;
  try {
    bytes = platform::readWholeFile(path);
  } catch (const sqlxref::Failure& failure) {
    // The message names the file and the system's reason.
    loaded.warnings.push_back(warningLine(failure.message() + "; the script is left out"));
    loaded.read = false;
    return loaded;
  }
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE) {
    loaded.text = std::move(bytes);
    return loaded;
  }
  std::string_view units = std::string_view(bytes).substr(2);
  const bool odd = units.size() % 2 != 0;
  if (odd) units.remove_suffix(1);
  loaded.text = text::utf16leToUtf8(units);
  if (odd) {
    // The place the left-out byte would have had: just after the decoded text.
    const TextPosition end = Locator(loaded.text, 0, {}).positionOf(loaded.text.size());
    loaded.warnings.push_back(
        warningLine(place(path, end) + ": UTF-16 text of an odd number of bytes; its last byte is left out"));
  }
  return loaded;
}

void scanScripts(std::span<const catalogue::Name* const> scripts, std::size_t jobs,
                 const std::function<void(std::size_t script, ScannedScript& scanned)>& take,
                 const ScriptVisitor& onWorker, ReferenceTexts texts,
                 const std::function<void()>& meanwhile) {
  work::JobsPool jobsPool(jobs);
  work::Pool& pool = jobsPool.pool();
  // The index is built (its names folded in parts) while other threads ask the system for the scripts'
  // sizes: neither needs the other, and both mostly wait (on names spread over memory, on the system),
  // so the scan starts after the longer of the two instead of after both.
  std::optional<ObjectIndex> built;
  LongScripts longScripts;
  pool.runParts(2, [&](std::size_t part) {
    if (part == 0) {
      built.emplace(indexedObjects(scripts), pool.partsRunner());
    } else {
      longScripts = findLongScripts(scripts, pool);
    }
  });
  const ObjectIndex& index = *built;
  // The longest scripts run in a batch of their own, enrolled first so that threads take them before
  // the rest, and wait there until their turn; the ordered batch passes over them.
  const std::vector<std::size_t>& ahead = longScripts.ahead;
  const TextSplit split{pool.partsRunner(), kPartBytes, longScripts.splitFrom};
  std::vector<bool> isAhead(scripts.size(), false);
  for (const std::size_t script : ahead) isAhead[script] = true;
  work::OrderedBatch<ScannedScript> early(
      pool, ahead.size(), ahead.size(), [&](std::size_t nth, std::size_t, ScannedScript& scanned) {
        scanned = scan(*scripts[ahead[nth]], ahead[nth], index, onWorker, texts, split);
      });
  work::OrderedBatch<ScannedScript> batch(pool, scripts.size(), pool.workers() * kScriptsPerThread,
                                          [&](std::size_t script, std::size_t, ScannedScript& scanned) {
                                            if (!isAhead[script])
                                              scanned = scan(*scripts[script], script, index, onWorker, texts,
                                                             split);
                                          });
  if (meanwhile) meanwhile();
  for (std::size_t script = 0; script < scripts.size(); ++script) {
    ScannedScript& inOrder = batch.take();
    take(script, isAhead[script] ? early.take() : inOrder);
  }
}

}  // namespace deps
