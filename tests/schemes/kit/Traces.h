// Counting the module's debug-channel lines, for the scheme tests.
#pragma once
#include <cstddef>
#include <string>

#include "sim/Rtos.h"

namespace kit {

// Debug lines equal to line.
inline size_t TraceCount(const std::string& line) {
  size_t n = 0;
  for (const std::string& l : sim::DebugLines())
    if (l == line) ++n;
  return n;
}

// Debug lines that start with prefix.
inline size_t TracesStartingWith(const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : sim::DebugLines())
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}

}  // namespace kit
