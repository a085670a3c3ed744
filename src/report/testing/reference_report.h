// The report made by searching every name in every script one by one: the plain form that faster
// searches must agree with, for tests and benchmarks.
#pragma once

#include "report/report.h"

namespace report {

// Writes the report of the sequence to standard error as writeReport does, with the per-pair search.
void writeReferenceReport(const ReportSequence& sequence);

}  // namespace report
