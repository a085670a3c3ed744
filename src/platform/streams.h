// The two console streams and the failure report.
//
// Standard output is buffered (line by line on a console) and carries the usage text and the warning
// about a missing list. Standard error is flushed after every write and carries the report. Both are
// text streams: on Windows every line feed reaches them as CR LF.
#pragma once

#include <string_view>

namespace platform {

// Writes text up to its first NUL byte and a line feed to standard output. Raises OutputError
// "Enforcement failed" when the stream reports the write as failed.
void writeOutputLine(std::string_view text);

// Flushes standard output. Raises OutputError "Enforcement failed" when what was buffered, or any
// earlier write, could not be written.
void finishOutput();

// Writes every byte of text and a line feed to standard error, then flushes. Raises OutputError
// " (SYSTEM TEXT)" when the stream takes fewer bytes than the text holds, and
// "Could not flush file `' (SYSTEM TEXT)" when the flush fails.
void writeErrorLine(std::string_view text);

// Writes a block of whole lines, each ending in a line feed, to standard error in one request, then
// flushes; it fails as writeErrorLine does.
void writeErrorLines(std::string_view lines);

// Writes text to standard error and flushes, ignoring failure: for a last report that must not raise.
void writeLastDiagnostic(std::string_view text);

// Flushes what standard output still buffers, ignoring failure, then writes the report straight to the
// standard output handle with LF line ends. Never raises.
void writeFailureReport(std::string_view report);

}  // namespace platform
