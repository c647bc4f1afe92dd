// What a nandprog job prints: the summary an operator reads, the JSON
// summary, the scheme list; and the command's whole run from its arguments.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/nandprog/Job.h"

namespace nandprog {

// Per step its result codes; per socket PASS/FAIL, failures (block and
// page), reported bad blocks; the device-time estimate; unread settings.
void PrintSummary(const Job& job, std::ostream& out);
void WriteJson(const Job& job, std::ostream& out);
// The scheme registry: id, name, built or not, one row a line in order.
void PrintSchemes(std::ostream& out);

// The whole command: parse, run, print. Returns the exit status.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace nandprog
