// A section of records rendered in parts on the work pool, for the writers of this folder (not part of
// its interface).
//
// Part p holds the records of indices [p * size, (p + 1) * size). Each part is rendered by one job of an
// ordered batch into a text of its own, with one record refilled for all its indices, and the texts are
// handed on in part order on the calling thread. The batch's window bounds what is held at once: a few
// parts per worker, whatever the length of the section. The bytes come out as one loop over the records
// would make them, since each part is a run of whole records and the runs are joined in order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "deps/output/record_writer.h"
#include "work/ordered_batch.h"
#include "work/pool.h"

namespace deps {

// The number of parts of at most size records each that count records make.
inline std::size_t partCount(std::size_t count, std::size_t size) {
  return size == 0 ? 0 : (count + size - 1) / size;
}

struct RenderedPart {
  std::string text;
  std::size_t records = 0;  // the records kept (fill returned true)
};

// Renders the records of indices 0 .. count - 1 in parts of size records (at least one): render(record,
// text) appends one kept record to its part's text, and take(part) is called with each part in order.
// Raises what fill or render raised, at that part's turn.
template <typename Render, typename Take>
void renderInParts(work::Pool& pool, const Record& shape, std::size_t count, std::size_t size,
                   const RecordFill& fill, const Render& render, const Take& take) {
  size = std::max<std::size_t>(size, 1);
  const std::size_t parts = partCount(count, size);
  work::OrderedBatch<RenderedPart> batch(pool, parts, 2 * pool.workers(),
                                         [&](std::size_t part, std::size_t, RenderedPart& rendered) {
                                           Record record = shape;
                                           const std::size_t end = std::min(count, (part + 1) * size);
                                           for (std::size_t index = part * size; index < end; ++index) {
                                             if (!fill(index, record)) continue;
                                             render(record, rendered.text);
                                             ++rendered.records;
                                           }
                                         });
  for (std::size_t part = 0; part < parts; ++part) take(batch.take());
}

// A whole section as a writer streams it: its records rendered in parts of size records on the pool as
// stream() renders them, each part written by run() in turn.
inline void renderSection(RecordWriter& writer, work::Pool& pool, const Record& shape, std::size_t count,
                          std::size_t size, const RecordFill& fill,
                          const std::vector<std::size_t>& widths = {}) {
  const RecordRender render = writer.stream(shape, widths);
  renderInParts(pool, shape, count, size, fill, render,
                [&](const RenderedPart& part) { writer.run(part.text, part.records); });
}

}  // namespace deps
