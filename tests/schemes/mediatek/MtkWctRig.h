// The WCT schemes' rig fixture on this build's device (1024 blocks of 64
// pages of 2048 + 64, at most 20 bad): the image strides, the partition
// settings and the FMD 4 and FMD 5 layouts the rig tests share.
//
// FMD 5, feature format 1: the ex-header at main byte 1948 of blocks 3 and
// 4, the code-block table (64 entries) at main byte 64 * 2048 (block 1's
// first main byte), one FS region at block 20 with the header given and
// entries 30..41 of groups 0 1 0 1 0 1 | 1 0 1 0 1 0.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace wctrig {

struct Part {
  u32 start, size, attr, max;
};

struct Fdm5Header {
  u32 head = 1, groups = 2, entries = 12, data = 6, rvd = 6, table = 64;
};

}  // namespace wctrig

class WctRig : public BbmTest {
 public:  // the case tables edit the rig through these
  using BbmTest::Config;
  using BbmTest::Set;

  Geometry g = Geometry::ThisBuild();
  u32 P() const { return g.PageBytes(); }
  u64 B() const { return (u64)g.pages * P(); }

  static void Le32(std::vector<u8>& img, u64 at, u32 v) {
    for (int k = 0; k < 4; ++k) img[(size_t)at + k] = (u8)(v >> (8 * k));
  }
  void Parts(const std::vector<wctrig::Part>& parts) {
    Set("Max Partitions", (u32)parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string n = "MTK Partition " + std::to_string(i) + " ";
      Set(n + "Start", parts[i].start);
      Set(n + "Size", parts[i].size);
      Set(n + "Attribute", parts[i].attr);
      Set(n + "Max Blks", parts[i].max);
    }
  }
  // FMD 4 with feature format f and these partitions: the FS area from
  // logical 40 on physical fs_phys .. + 511 (two regions); the map table at
  // M = B + Q, in header block 1: the pattern page just below it, then L
  // and the L values v[l] = l.
  void Fmd4Layout(u32 f, const std::vector<wctrig::Part>& parts, u32 fs_phys, u32 l) {
    Set("FMD Version", 0x400);
    Set("ECC Version", 0);
    Set("Feature set", f);
    Set("Map Table Offset", (u32)(B() + P()));
    Set("FielSystem Start Block", 40);
    Set("FielSystem Start Physical Block", fs_phys);
    Set("FileSystem Physical number of Blocks", 512);
    Parts(parts);
    std::vector<u8>& img = Config().image;
    img.assign((size_t)(2 * B()), 0xFF);
    for (u32 k = 0; k < P(); ++k) img[(size_t)B() + k] = (u8)(k * 5 + 1);  // the pattern page
    Le32(img, B() + P(), l);
    for (u32 j = 0; j < l; ++j) Le32(img, B() + P() + 4 + 4 * j, j);
  }
  // The FMD 5 layout with these partitions, region header and code-block
  // table entries; the image is 28 blocks, 0xFF but for the table and the
  // region.
  void Fmd5Layout(const std::vector<wctrig::Part>& parts, const wctrig::Fdm5Header& h,
                  const std::function<u32(u32)>& entry) {
    Set("FMD Version", 0x500);
    Set("ECC Version", 0);
    Set("Feature set", 1);
    Set("Ex-Header Block", 0x00040003);
    Set("Ex-Header Addr", 1948);
    Set("Map Table Offset", g.pages * 2048);
    Parts(parts);
    std::vector<u8>& img = Config().image;
    img.assign((size_t)(28 * B()), 0xFF);
    Le32(img, B(), 64);
    for (u32 i = 0; i < 64; ++i) Le32(img, B() + 4 + 4 * i, entry(i));
    const u64 r = 20 * B();
    const u32 words[8] = {h.head, h.groups, h.entries, h.data, 0, h.rvd, 0, h.table};
    for (u32 k = 0; k < 8; ++k) Le32(img, r + 4 * k, words[k]);
    const u8 groups[12] = {0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0};
    for (u32 k = 0; k < 12; ++k) Le32(img, r + 48 + 4 * k, (30 + k) << 8 | groups[k]);
  }
  // Scheme id made and initialised, expected to raise nothing.
  BadBlockMgr* ReadyAs(u32 id) {
    Raised r;
    BadBlockMgr* m = MakeCaught(id, g, &r);
    EXPECT_FALSE(r.raised) << r.text;
    return m;
  }
};

}  // namespace bbmtest
