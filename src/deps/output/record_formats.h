// The record writers, one per file, as the factory builds them (not part of this folder's interface).
#pragma once

#include <memory>

#include "deps/output/record_writer.h"

namespace deps {

std::unique_ptr<RecordWriter> makeTextWriter(Sink& sink);
std::unique_ptr<RecordWriter> makeJsonLinesWriter(Sink& sink);
std::unique_ptr<RecordWriter> makeJsonWriter(Sink& sink);
std::unique_ptr<RecordWriter> makeCsvWriter(Sink& sink);

}  // namespace deps
