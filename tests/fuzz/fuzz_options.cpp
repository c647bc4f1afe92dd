// The job command's option parser: the input is the argument list, one
// argument per NUL-separated piece.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/nandprog/JobOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"nandprog"};
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(cur);
      cur.clear();
    } else {
      cur += (char)data[i];
    }
  }
  if (!cur.empty()) args.push_back(cur);
  try {
    nandprog::JobOptions o = nandprog::ParseArgs(args);
    // Random bad-block specs are expanded as the job would.
    for (const nandprog::BadSpec& b : o.bad)
      if (b.random) nandprog::RandomBadBlocks(b, nandprog::ShapeOf(o).blocks);
  } catch (const nandprog::UsageError&) {
  }
  return 0;
}
