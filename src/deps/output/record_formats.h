// The record writers, one per file, as the factory builds them (not part of this folder's interface).
#pragma once

#include <memory>

#include "deps/output/record_writer.h"

namespace deps {

std::unique_ptr<RecordWriter> makeTextWriter(Sink& sink, WritingParts parts);
std::unique_ptr<RecordWriter> makeJsonLinesWriter(Sink& sink, WritingParts parts);
std::unique_ptr<RecordWriter> makeJsonWriter(Sink& sink, WritingParts parts);
std::unique_ptr<RecordWriter> makeCsvWriter(Sink& sink, WritingParts parts);

}  // namespace deps
