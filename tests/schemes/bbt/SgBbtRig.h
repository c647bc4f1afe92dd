// What the rig tests of the SG table schemes share: the event-log lookup,
// a table page as PageDataGet hands it out, the partition settings, and a
// read-back walk step with the bad-block info it leaves.
#pragma once
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {

struct SgPart {
  u32 start, end, length;
};

class SgRig : public BbmTest {
 protected:
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Page p of the table block at logical blk, socket s, as PageDataGet hands it out.
  std::vector<u8> TablePage(BadBlockMgr* m, u32 blk, u32 page, u32 s) {
    Window w(Geometry(), 0, 1);
    Delivered d = PageData(m, w, blk, page);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (d.data[s] == nullptr) return {};
    return std::vector<u8>(d.data[s], d.data[s] + kPageBytes);
  }
  // The sixteen partitions (the rest unused), Attribute 0, "Hardware ECC"
  // 0; the host restarts with them.
  void Use(const std::vector<SgPart>& parts) {
    Config().settings["Hardware ECC"] = 0;
    for (u32 n = 0; n < 16; ++n) {
      const SgPart p = n < parts.size() ? parts[n] : SgPart{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
      const std::string base = "QMP Partition " + std::to_string(n + 1) + " ";
      Config().settings[base + "Start"] = p.start;
      Config().settings[base + "End"] = p.end;
      Config().settings[base + "Length"] = p.length;
      Config().settings[base + "Attribute"] = 0;
    }
    Stop();
  }
  // One walk step with these pages (an empty page: all FF), as the engine
  // hands them on an 8-bit bus: one 16-bit value per byte.
  int Analyze(BadBlockMgr* m, int idx, const std::vector<std::vector<u8>>& pages) {
    std::vector<u16> values[4];
    u16* data[4];
    for (u32 s = 0; s < 4; ++s) {
      std::vector<u8> p = pages.size() > s ? pages[s] : std::vector<u8>();
      p.resize(m->m_page_sz_bytes, 0xFF);
      values[s].assign(p.begin(), p.end());
      data[s] = values[s].data();
    }
    return m->BB_TableAnalyzeResult(idx, data);
  }
  // The blocks whose info has bit s.
  static std::set<u32> BadOn(const std::vector<u8>& info, u32 s) {
    std::set<u32> v;
    for (u32 b = 0; b < info.size(); ++b)
      if (info[b] & (1u << s)) v.insert(b);
    return v;
  }
  // The program map after the scheme's calls (every block starts selected).
  std::vector<bool> ProgramMap(u32 blocks = kBlocks) {
    std::vector<bool> map(blocks, true);
    for (const FlagCall& c : FlagCalls())
      if (!c.apply && c.map == BLOCK_MAP_PROGRAM) map.at(c.block) = c.on;
    return map;
  }
};

}  // namespace bbmtest
