// The report made the one-by-one way, for comparing the tool against: every name searched for in every
// script with the pattern engine. Same lists, same order, same lines; only slower.
//
//   reference_report ROOT [LISTNAME]
#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "failure.h"
#include "platform/streams.h"
#include "report/report.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: reference_report ROOT [LISTNAME]\n");
    return 2;
  }
  try {
    catalogue::Catalogue catalogue;
    catalogue::collectScripts(argv[1], argc > 2 ? argv[2] : "filelist.txt", catalogue);
    report::writeReferenceReport(report::reportSequence(catalogue));
    platform::finishOutput();
  } catch (const sqlxref::Failure& failure) {
    platform::writeFailureReport(failure.message() + "\n");
    return 1;
  }
  return 0;
}
