// The checks that every platform's harness runs against the entry of the
// plug-in it loaded, and the tally that its exit status reports.
#ifndef LEADGRAB_HOST_CHECKS_H
#define LEADGRAB_HOST_CHECKS_H

#include <string>

#include "case_table.h"
#include "standin.h"

namespace harness {

// Counts a check; a failed one is printed with `what` (and the case in hand).
void check(bool ok, const std::string &what);

// Calls the entry for one case of the table (its fixture in `work_dir`) and
// compares the outcome with the table's, the host's error call leaving as
// `options` say.
void check_case(standin::Entry entry, const cases::Case &c, const std::string &work_dir, const standin::Options &options);

// Runs the shared case table (fixtures written into `work_dir`) under every
// rounding mode, with an error call that returns, one that unwinds by
// longjmp and one that throws; the argument counts; the null matrix; and a
// file past 2 GiB. No call may leave a descriptor open.
void check_gateway(standin::Entry entry, const std::string &cases_path, const std::string &work_dir);

// Prints the tally; the process's exit status.
int finish();

} // namespace harness

#endif
