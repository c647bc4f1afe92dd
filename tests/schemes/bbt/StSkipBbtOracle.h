// The ST Skip Bad Blocks table page as the format defines it: two bits per
// block (00 bad) over the main area, FF elsewhere, the page code from the
// codec library (tested on its own).
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ecc/bch.h"
#include "platform/types.h"

namespace stskiptest {

inline std::vector<u8> TablePage(const std::set<u32>& bad, u32 page_bytes) {
  std::vector<u8> table(page_bytes, 0xFF);
  for (u32 b : bad) table[b / 4] &= (u8) ~(3u << (2 * (b % 4)));
  EXPECT_TRUE(ecc::StPageCode(table.data(), table.size(), 2048));
  return table;
}

}  // namespace stskiptest
