// Settings that several sweep tables give their schemes.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace sweep {

using Settings = std::vector<std::pair<std::string, u32>>;

// One partition of a partition-table setting: blocks [start, end], the
// image's first `length` blocks of it written.
struct Part {
  u32 start, end, length;
};

constexpr u32 kUnused = 0xFFFFFFFFu;  // a partition or range switched off

// "<family> Partition n Start/End/Length" for the given partitions, the
// others up to `max` switched off; the first is numbered `first`.
inline Settings PartitionSettings(const std::vector<Part>& parts, const std::string& family = "QMP",
                                  u32 max = 16, u32 first = 1) {
  Settings s;
  for (u32 n = first; n < first + max; ++n) {
    const Part p = n - first < parts.size() ? parts[n - first] : Part{kUnused, kUnused, 0};
    const std::string base = family + " Partition " + std::to_string(n) + " ";
    s.push_back({base + "Start", p.start});
    s.push_back({base + "End", p.end});
    s.push_back({base + "Length", p.length});
  }
  return s;
}

// Nine ten-block QMP partitions from block 0, the first holding 8 blocks.
inline Settings QmpPartitions() {
  std::vector<Part> parts;
  for (u32 n = 1; n <= 9; ++n) parts.push_back({10 * (n - 1), 10 * (n - 1) + 9, n == 1 ? 8u : 10u});
  return PartitionSettings(parts, "QMP", 9);
}

// Every SNS range switched off, or range 1 over block 2 when data is true.
inline Settings SnsRanges(bool data) {
  Settings s;
  for (u32 n = 1; n <= 8; ++n) {
    const std::string p = "SNS Partition " + std::to_string(n);
    const bool on = data && n == 1;
    s.push_back({p + " Start", on ? 2u : kUnused});
    s.push_back({p + " Size", on ? 1u : 0u});
  }
  return s;
}

}  // namespace sweep
