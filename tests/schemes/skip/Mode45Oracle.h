// The list page the MODE4 and MODE5 schemes' targets expect, written out
// for the rig and the job tests.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace mode45oracle {

constexpr u32 kMode4 = 0x35;
constexpr u32 kMode5 = 0x48;

// Signature, 00, FF FF, count + 1 (one byte for MODE4, LE16 for MODE5), two
// 00, the blocks as LE16, FF to the end of the page.
inline std::vector<u8> ListPage(u32 id, const std::vector<u32>& bad, u32 page_bytes) {
  const std::string sig = id == kMode4 ? "NAND128MMODE4" : "NAND002GMODE5";
  std::vector<u8> v(sig.begin(), sig.end());
  v.insert(v.end(), {0x00, 0xFF, 0xFF});
  const u32 n = (u32)bad.size() + 1;
  v.push_back((u8)n);
  if (id == kMode5) v.push_back((u8)(n >> 8));
  v.insert(v.end(), {0x00, 0x00});
  for (u32 b : bad) v.insert(v.end(), {(u8)b, (u8)(b >> 8)});
  v.resize(page_bytes, 0xFF);
  return v;
}

}  // namespace mode45oracle
