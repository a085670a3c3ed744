// The reference report: for every catalogued script, in object-name order, a progress line and the keys
// of the catalogued objects whose names its text holds as whole words in any letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace report {

// The catalogue's Names sorted by opCmp; equal object names in no defined order.
using ReportSequence = std::vector<const catalogue::Name*>;
ReportSequence reportSequence(const catalogue::Catalogue& catalogue);

// \b, the object name unchanged, \b.
std::string referencePattern(std::string_view objectName);

// Writes the report for the sequence to standard error, line by line. Raises the failures of loading,
// compiling, searching and writing at the point the line-by-line report meets them.
void writeReport(const ReportSequence& sequence);

}  // namespace report
