// The Skip_iMX51_2Kpage table page as the format gives it: the socket's
// bitmap (two bits per block, 00 bad), the signature and version at 512,
// the library's code of bytes 0..519 behind them.
#pragma once
#include <algorithm>
#include <set>
#include <vector>

#include "ecc/bch.h"
#include "platform/types.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"

namespace imx51_2ktest {

inline std::vector<u8> TablePage(const std::set<u32>& bad, bool bbt0, u32 page_bytes) {
  std::vector<u8> page(page_bytes, 0xFF);
  for (u32 b : bad) page[b / 4] &= (u8) ~(3u << (2 * (b % 4)));
  const std::vector<u8> sig = bbt0 ? bbt0test::kMainSig : bbt0test::kMirrorSig;
  std::copy(sig.begin(), sig.end(), page.begin() + 512);
  page[516] = 0x01;
  ecc::Imx51Code8(page.data(), page.data() + 520);
  return page;
}

}  // namespace imx51_2ktest
