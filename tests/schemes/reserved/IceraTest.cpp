// The two ICERA schemes on the rig, one table of cases for both ids: the
// settings and their refusals, the partitions and the job map, the per-area
// socket checks, the header and bitmap pages with their spare codes (also
// on a 16-bit bus), the translation, and the bitmap read-back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ecc/bch.h"
#include "ecc/crc.h"
#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_ICERA.h"
#include "schemes/reserved/BBMgr_ICERA_4bitECC.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_ICERA) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_ICERA_4bitECC) <= LM_Phapi::kPsHeapSize, "pool");

using Settings = std::vector<std::pair<const char*, u32>>;
using Bytes = std::vector<u8>;

struct Id {
  u32 id;
  bool four_bit;  // 8-byte unit parities, header bytes 56..59 written
  const char* file;
  const char* dtor;
};
const Id kIds[] = {{0x98, false, "..\\BBMgr_ICERA.cpp", "BBMgr_ICERA: dtor\n"},
                   {0xF0, true, "..\\BBMgr_ICERA_4bitECC.cpp", "BBMgr_ICERA_4bitECC: dtor\n"}};

// The bench's preset: socket 1 block 3, socket 2 blocks 5 and 17, socket 3
// blocks 1 and 1023.
const std::vector<u32> kPreset[4] = {{}, {3}, {5, 17}, {1, 1023}};
// Bad blocks that no socket holds in the header area.
const std::vector<u32> kOutsideHeaders[4] = {{}, {40}, {5, 17}, {1000, 1023}};

void Le32(Bytes& p, u32 at, u32 v) {
  for (u32 i = 0; i < 4; ++i) p[at + i] = (u8)(v >> (8 * i));
}
void SwapPairs(Bytes& p) {
  for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
}

class IceraRig : public BbmTest, public ::testing::WithParamInterface<Id> {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 8192;
  }
  BadBlockMgr* MakeIcera(const Settings& settings, const Geometry& g = Geometry::ThisBuild(),
                         Raised* r = nullptr) {
    Set("Bad block handling type", GetParam().id);
    for (const auto& st : settings) Set(st.first, st.second);
    return MakeCaught(GetParam().id, g, r);
  }
  static reserved::IceraLayout& Layout(BadBlockMgr* m) {
    if (auto* a = dynamic_cast<BBMgr_ICERA*>(m)) return a->m_Icera;
    return dynamic_cast<BBMgr_ICERA_4bitECC*>(m)->m_Icera;
  }
  std::vector<bool> Selected(u32 first, u32 count) {
    std::vector<bool> v;
    for (u32 b = first; b < first + count; ++b) v.push_back(host().BlockSelected(BLOCK_MAP_PROGRAM, b));
    return v;
  }
  // The spare code over a page in the 16-bit view, written from the layout
  // rules: pieces of 528 bytes in increasing order.
  void Code(Bytes& p, u32 main, u32 bus_bytes) const {
    const u32 pieces = (u32)p.size() / 528;
    if (GetParam().four_bit) {
      ecc::IceraPageCode(p.data(), p.size(), main, (int)bus_bytes);
      return;
    }
    for (u32 f = 0; f < pieces; ++f) {
      const u32 at = main + 16 * f + 8;
      p[at] = p[at + 1] = 0;
      const u32 c = ecc::IceraCode(p.data() + 528 * f, 528);
      p[at] = (u8)c;
      p[at + 1] = (u8)(c >> 8);
    }
  }
  // The header page of copy n over image page img, in the 16-bit view.
  Bytes Header(Bytes img, u32 dev, u32 n, const std::vector<u32>& starts, u32 boot_end) const {
    Le32(img, 16, dev);
    Le32(img, 20, n);
    for (u32 c = 0; c < 4; ++c) Le32(img, 24 + 4 * c, starts[c]);
    if (GetParam().four_bit) Le32(img, 56, boot_end);
    Le32(img, 0, ecc::IceraChecksum(img.data() + 4, 56));
    return img;
  }
  static Bytes Bitmap(u32 bytes, u32 main, const std::vector<u32>& bad) {
    Bytes p(bytes, 0xFF);
    std::fill(p.begin(), p.begin() + main, 0x00);
    for (u32 b : bad) p[b / 8] |= (u8)(1u << (b % 8));
    return p;
  }
  static std::vector<u16> Words8(const u8* p, u32 n) { return std::vector<u16>(p, p + n); }
  // Walks the table pages in order as the engine does; the copies passed.
  int Walk(BadBlockMgr* m, const std::vector<std::vector<u16>> (&pages)[4]) {
    EXPECT_EQ(m->BB_QueryStyle(), 2);
    EXPECT_EQ(m->BB_InitialHandleBBMark(), 1);
    int passed = 0;
    for (int idx = 0; idx < m->BB_TableGetNumPages(); ++idx) {
      int blk = -1, page = -1;
      EXPECT_EQ(m->BB_TableQueryPage(idx, blk, page), 1);
      EXPECT_EQ(blk, idx);
      EXPECT_EQ(page, 1);
      u16* data[4];
      for (int s = 0; s < 4; ++s)
        data[s] = const_cast<u16*>(pages[s][(size_t)idx].data());
      if (!m->BB_TableAnalyzeResult(idx, data)) break;
      ++passed;
    }
    return passed;
  }
  size_t Lines(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : EventLog()) n += l == line;
    return n;
  }
};

// Defaults on this build's device: copies 0..3, boot copies 4..7, 8..15 out
// of the job, partition 0 from 16 with 988 blocks and room 20; the
// translation skips from H below F and from the partition's start above;
// the destructor's line and a clean pool.
TEST_P(IceraRig, DefaultsLayoutAndTranslation) {
  BadBlockMgr* m = MakeIcera({});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1004u);
  EXPECT_EQ(Selected(0, 17), (std::vector<bool>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1003));
  EXPECT_EQ(kit::TraceCount("FS partition[#0], start blok = #16, used data blocks = #988, bb max = #20\n"),
            1u);
  EXPECT_EQ(kit::TraceCount("m_dwBootCodeBlocks = #1, m_dwBootCodeCopies = #4, m_dwImageFSStartBlock = #16\n"),
            1u);
  EXPECT_EQ(m->BB_TableGetNumPages(), 4);
  int blk = 0, page = 0;
  EXPECT_EQ(m->BB_TableQueryPage(4, blk, page), 0);
  EXPECT_FALSE(m->BBMDisturbBlankCheck());

  EXPECT_EQ(PowerUpSeries(m, kPreset), 0);
  // Socket 2 (bad 5 and 17): boot area from 4, partition from 16.
  const struct {
    u32 logical;
    u32 phys[4];
  } placed[] = {{3, {3, 3, 3, 3}},       {4, {4, 4, 4, 4}},     {5, {5, 5, 6, 5}},
                {7, {7, 7, 8, 7}},       {16, {16, 16, 16, 16}}, {17, {17, 17, 18, 17}},
                {500, {500, 500, 501, 500}}};
  for (const auto& p : placed) {
    const Placed got = Translate(m, p.logical);
    EXPECT_FALSE(got.error.raised) << p.logical;
    EXPECT_EQ(std::vector<u32>(got.phys, got.phys + 4), std::vector<u32>(p.phys, p.phys + 4))
        << p.logical;
  }
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(kit::TraceCount(GetParam().dtor), 1u);
  EXPECT_EQ(PoolLive(), 0);
}

// Two partitions leave the room between them and the rest above the second
// out of the job; a second-partition start below the first is ignored; a
// first partition that reaches the second is refused after its two traces.
TEST_P(IceraRig, Partitions) {
  {
    BadBlockMgr* m = MakeIcera({{"ICERA: Filesystem 2nd Partition Start Block", 500},
                                {"ICERA: Filesystem 1st Partition Blocks", 400},
                                {"ICERA: Filesystem 2nd Partition Blocks", 300}});
    ASSERT_NE(m, nullptr);
    reserved::IceraLayout& l = Layout(m);
    EXPECT_EQ(l.m_FSPartMaxBB[0], 84u);
    EXPECT_EQ(l.m_FSPartMaxBB[1], 20u);
    for (u32 b = 16; b < 1004; ++b) {
      const bool in = b < 416 || (b >= 500 && b < 800);
      EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), in) << b;
    }
    EXPECT_EQ(kit::TraceCount("FS partition[#1], start blok = #500, used data blocks = #300, bb max = #20\n"),
              1u);
    // A block in the room translates from its partition's start; one in
    // the second partition from 500.
    const std::vector<u32> bad[4] = {{}, {}, {20, 510}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    EXPECT_EQ(Translate(m, 415).phys[2], 416u);
    EXPECT_EQ(Translate(m, 509).phys[2], 509u);
    EXPECT_EQ(Translate(m, 510).phys[2], 511u);
    EXPECT_EQ(m->BB_TableGetNumPages(), 4);
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
  {
    const size_t traced = kit::TracesStartingWith("FS partition[#");
    BadBlockMgr* m = MakeIcera({{"ICERA: Filesystem 2nd Partition Start Block", 10},
                                {"ICERA: Filesystem 1st Partition Blocks", 0}});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Layout(m).m_FSPartStart[1], 1004u);
    EXPECT_EQ(Layout(m).m_FSPartBlocks[0], 988u) << "a size of 0 is ignored";
    EXPECT_EQ(kit::TracesStartingWith("FS partition[#"), traced + 1);
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
  Raised r;
  BadBlockMgr* m = MakeIcera({{"ICERA: Filesystem 2nd Partition Start Block", 500}}, Geometry::ThisBuild(), &r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "FS partition settings overlapped!");
  EXPECT_EQ(r.file, GetParam().file);
  EXPECT_EQ(kit::TraceCount("ERROR, current FS partition[#0], start blok = #16, used data blocks = #988, "
                            "bb max = #-504\n"),
            1u);
  EXPECT_EQ(kit::TraceCount("ERROR, next FS partition[#1], start blok = #500\n"), 1u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// The per-area counts: header copies (M = 0), boot area (S = 8), a
// partition's room; block 0 through the base check; a host without
// sockets left ends the examination with 1.
TEST_P(IceraRig, SocketChecks) {
  const struct {
    const char* what;
    Settings settings;
    std::vector<u32> bad[4];
    u16 active;
    int result;
    std::vector<std::string> lines;
    std::vector<u8> failed;
  } cases[] = {
      {"preset, M 0", {}, {{}, {3}, {5, 17}, {1, 1023}}, 0xF, 0,
       {"There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n",
        "There are too many bad blocks(1) within header copy area on DUT1, only #0 BB allowed\n"},
       {0x2, 0x8}},
      {"preset, M 1", {{"ICERA: Max BB in Header Area", 1}}, {{}, {3}, {5, 17}, {1, 1023}}, 0xF, 0, {}, {}},
      {"nine in the boot area", {}, {{4, 5, 6, 7, 8, 9, 10, 11, 15}, {}, {}, {}}, 0xF, 0,
       {"There are too many bad blocks(9) within boot code copy area on DUT4, only #8 BB allowed\n"},
       {0x1}},
      {"eight in the boot area", {}, {{4, 5, 6, 7, 8, 9, 10, 15}, {}, {}, {}}, 0xF, 0, {}, {}},
      {"partition room 4",
       {{"ICERA: Filesystem 2nd Partition Start Block", 500}, {"ICERA: Filesystem 1st Partition Blocks", 480}},
       {{}, {}, {}, {16, 100, 200, 495, 499}}, 0xF, 0,
       {"There are too many bad blocks(5) within FS partition(0) on DUT1, only #4 BB allowed\n"},
       {0x8}},
      {"room counted up to the next start",
       {{"ICERA: Filesystem 2nd Partition Start Block", 500}, {"ICERA: Filesystem 1st Partition Blocks", 480}},
       {{}, {}, {}, {16, 100, 200, 499, 500}}, 0xF, 0, {}, {}},
      {"block 0, M 0", {}, {{0}, {}, {}, {}}, 0xF, 0, {"Block 0 is bad on Skt4"}, {0x1}},
      {"block 0, M 1", {{"ICERA: Max BB in Header Area", 1}}, {{0}, {}, {}, {}}, 0xF, 0,
       {"Block 0 is bad on Skt4"}, {0x1}},
      {"no socket left: the examination stops",
       {{"ICERA: Filesystem 2nd Partition Start Block", 500}, {"ICERA: Filesystem 1st Partition Blocks", 480},
        {"ICERA: Filesystem 3rd Partition Start Block", 600}, {"ICERA: Filesystem 2nd Partition Blocks", 96}},
       {{3}, {3}, {3}, {20, 21, 22, 23, 24, 510, 511, 512, 513, 514}}, 0xF, 1,
       {"There are too many bad blocks(1) within header copy area on DUT4, only #0 BB allowed\n",
        "There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n",
        "There are too many bad blocks(1) within header copy area on DUT2, only #0 BB allowed\n",
        "There are too many bad blocks(5) within FS partition(0) on DUT1, only #4 BB allowed\n"},
       {0x1, 0x2, 0x4, 0x8}},
  };
  for (const auto& c : cases) {
    SetActive(c.active);
    BadBlockMgr* m = MakeIcera(c.settings);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(PowerUpSeries(m, c.bad), c.result) << c.what;
    std::vector<std::string> lines;
    for (const std::string& l : EventLog())
      if (l.rfind("There are", 0) == 0 || l.rfind("Block 0", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, c.lines) << c.what;
    std::vector<u8> failed;
    for (const FailCall& f : Fails()) {
      EXPECT_EQ(f.op, (int)AlgorithmTypes::READ);
      EXPECT_EQ(f.value, 1);
      failed.push_back(f.mask);
    }
    EXPECT_EQ(failed, c.failed) << c.what;
    EXPECT_EQ(Delete(m), 0u);
    Stop();
    for (const auto& st : c.settings) m_cfg.settings.erase(st.first);
  }
}

// M = 1 with the preset: each socket's header (the boot starts as skipped
// on that socket) and bitmap page with the spare code; sockets 1 and 3 sit
// out every page of their bad header block; image pages elsewhere.
TEST_P(IceraRig, HeaderAndBitmapPages) {
  BadBlockMgr* m = MakeIcera({{"ICERA: Max BB in Header Area", 1}});
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->BBMDisturbBlankCheck());
  EXPECT_EQ(PowerUpSeries(m, kPreset), 0);
  EXPECT_TRUE(Fails().empty());
  const Geometry g = Geometry::ThisBuild();
  Window w(g, 0, 5);
  const std::vector<u32> starts[4] = {{4, 5, 6, 7}, {4, 5, 6, 7}, {4, 6, 7, 8}, {4, 5, 6, 7}};
  const u32 boot_end[4] = {7, 7, 8, 7};
  for (u32 blk = 0; blk < 4; ++blk) {
    const Delivered d0 = PageData(m, w, blk, 0);
    ASSERT_EQ(d0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    Bytes header[4];
    for (u32 s = 0; s < 4; ++s) {
      header[s] = Header(w.Page(blk, 0), 1024, blk, starts[s], boot_end[s]);
      Code(header[s], 2048, 1);
    }
    if (!GetParam().four_bit) {
      // The image's own bytes stay at 56..59.
      const Bytes img = w.Page(blk, 0);
      EXPECT_EQ(Bytes(header[0].begin() + 56, header[0].begin() + 60), Bytes(img.begin() + 56, img.begin() + 60));
    }
    for (u32 s = 0; s < 4; ++s) {
      const bool sits_out = kPreset[s].size() > 0 && kPreset[s][0] == blk;
      if (sits_out) {
        EXPECT_EQ(d0.data[s], nullptr) << blk << " " << s;
        continue;
      }
      ASSERT_NE(d0.data[s], nullptr);
      EXPECT_EQ(Bytes(d0.data[s], d0.data[s] + g.PageBytes()), header[s]) << blk << " " << s;
    }
    const Delivered d1 = PageData(m, w, blk, 1);
    for (u32 s = 0; s < 4; ++s) {
      if (d1.data[s] == nullptr) {
        EXPECT_TRUE(kPreset[s].size() > 0 && kPreset[s][0] == blk) << blk << " " << s;
        continue;
      }
      Bytes bitmap = Bitmap(g.PageBytes(), 2048, kPreset[s]);
      Code(bitmap, 2048, 1);
      EXPECT_EQ(Bytes(d1.data[s], d1.data[s] + g.PageBytes()), bitmap) << blk << " " << s;
    }
    const Delivered d5 = PageData(m, w, blk, 5);
    for (u32 s = 0; s < 4; ++s) {
      const bool sits_out = kPreset[s].size() > 0 && kPreset[s][0] == blk;
      EXPECT_EQ(d5.data[s], sits_out ? nullptr : w.At(blk, 5)) << blk << " " << s;
    }
  }
  // The expected bitmap bytes, spelt out once.
  const Delivered d1 = PageData(m, w, 0, 1);
  EXPECT_EQ(d1.data[1][0], 0x08);
  EXPECT_EQ(d1.data[2][0], 0x20);
  EXPECT_EQ(d1.data[2][2], 0x02);
  EXPECT_EQ(d1.data[3][0], 0x02);
  EXPECT_EQ(d1.data[3][127], 0x80);
  const Delivered d = PageData(m, w, 4, 0);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(d.data[2], w.At(4, 0));
  EXPECT_EQ(Delete(m), 0u);
}

// The header always carries four boot starts: with one copy of 400 blocks,
// the fourth start lies past the device and raises 40.
TEST_P(IceraRig, BootStartPastTheDevice) {
  BadBlockMgr* m = MakeIcera({{"ICERA: Boot Code Blocks", 400}, {"ICERA: Boot Code Copies", 1},
                              {"ICERA: Filesystem Start Block", 404}});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(PowerUpSeries(m, kPreset), 0);  // M 0: sockets 1 and 3 are failed
  Window w(Geometry::ThisBuild(), 0, 1);
  const Raised r = Catch([&] { PageData(m, w, 0, 0); });
  EXPECT_EQ(r.code, 40u);
  EXPECT_EQ(Delete(m), 0u);
}

// The bitmaps of all header copies pass on every active socket and give the
// lists; an inactive socket is skipped; a flipped bit in one copy's code, or
// a factory-marked copy, stops the walk there; a fresh (blank) page fails
// its code.
TEST_P(IceraRig, ReadBack) {
  BadBlockMgr* m = MakeIcera({});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(PowerUpSeries(m, kOutsideHeaders), 0);
  Window w(Geometry::ThisBuild(), 0, 4);
  std::vector<std::vector<u16>> pages[4];
  for (u32 blk = 0; blk < 4; ++blk) {
    const Delivered d = PageData(m, w, blk, 1);
    for (u32 s = 0; s < 4; ++s) pages[s].push_back(Words8(d.data[s], kPageBytes));
  }
  EXPECT_EQ(Walk(m, pages), 4);
  std::vector<u8> info(1025, 0xEE);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  std::vector<u8> want(1024, 0);
  want[40] = 0x2;
  want[5] = want[17] = 0x4;
  want[1000] = want[1023] = 0x8;
  want.push_back(0xEE);
  EXPECT_EQ(info, want);

  // Socket 2 inactive: its page is not looked at.
  SetActive(0xB);
  std::vector<std::vector<u16>> inactive[4] = {pages[0], pages[1], pages[2], pages[3]};
  for (auto& p : inactive[2]) p.assign(p.size(), 0xFF);
  EXPECT_EQ(Walk(m, inactive), 4);
  SetActive(0xF);

  // One bit of copy 2's spare code on socket 2.
  const u32 field = GetParam().four_bit ? 2048 + 16 * 3 + 10 : 2048 + 16 * 1 + 8;
  std::vector<std::vector<u16>> flipped[4] = {pages[0], pages[1], pages[2], pages[3]};
  flipped[2][2][field] ^= 0x04;
  EXPECT_EQ(Walk(m, flipped), 2);
  EXPECT_EQ(Lines("BB_TableAnalyzeResult ECC mismatch!\n"), 1u);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  if (!GetParam().four_bit) {
    EXPECT_EQ(kit::TraceCount("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #2\n"), 1u);
  }

  // A factory-marked copy 3 on socket 1 (main FF, spare 00): the 2-byte
  // code passes there, but a copy never lists its own block.
  std::vector<std::vector<u16>> marked[4] = {pages[0], pages[1], pages[2], pages[3]};
  std::fill(marked[1][3].begin(), marked[1][3].begin() + 2048, 0xFF);
  std::fill(marked[1][3].begin() + 2048, marked[1][3].end(), 0x00);
  EXPECT_EQ(Walk(m, marked), 3);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);

  // Blank devices.
  std::vector<std::vector<u16>> blank[4];
  for (auto& b : blank) b.assign(4, std::vector<u16>(kPageBytes, 0xFF));
  EXPECT_EQ(Walk(m, blank), 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(nullptr), 0);
  EXPECT_EQ(Delete(m), 0u);
}

// A device of 1020 blocks: a bitmap byte 127 of FF lists 1016..1019 only.
TEST_P(IceraRig, BitmapStopsAtTheDeviceEnd) {
  const Geometry g = Geometry::With(1020, 64, 2048, 64, 8, 20);
  BadBlockMgr* m = MakeIcera({}, g);
  ASSERT_NE(m, nullptr);
  const std::vector<u32> none[4];
  EXPECT_EQ(PowerUpSeries(m, none), 0);
  Bytes page = Bitmap(g.PageBytes(), 2048, {});
  page[127] = 0xFF;
  Code(page, 2048, 1);
  std::vector<std::vector<u16>> pages[4];
  for (auto& p : pages) p.assign(4, Words8(page.data(), g.PageBytes()));
  EXPECT_EQ(Walk(m, pages), 4);
  std::vector<u8> info(1024, 0xEE);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  std::vector<u8> want(1020, 0);
  for (u32 b = 1016; b < 1020; ++b) want[b] = 0xF;
  want.insert(want.end(), 4, 0xEE);
  EXPECT_EQ(info, want);
  EXPECT_EQ(Delete(m), 0u);
}

// On a 16-bit bus the fields are written in the pair-exchanged view: the
// device word 8 holds 0x0400 (1024 blocks); a bitmap page built there
// passes the read-back and gives the lists.
TEST_P(IceraRig, SixteenBitView) {
  const Geometry g = Geometry::Wide16();
  BadBlockMgr* m = MakeIcera({}, g);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(PowerUpSeries(m, kOutsideHeaders), 0);
  Window w(g, 0, 4);
  const u32 bytes = g.PageBytes();
  // The device words of a page: high byte first.
  auto words = [&](const u8* p) {
    std::vector<u16> v(bytes / 2);
    for (u32 k = 0; k < bytes / 2; ++k) v[k] = (u16)(p[2 * k] << 8 | p[2 * k + 1]);
    return v;
  };
  const Delivered d0 = PageData(m, w, 2, 0);
  const std::vector<u16> h = words(d0.data[0]);
  EXPECT_EQ(h[8], 0x0400);
  EXPECT_EQ(h[9], 0x0000);
  EXPECT_EQ(h[10], 0x0002);  // the copy index
  Bytes header = w.Page(2, 0);
  SwapPairs(header);
  header = Header(header, 1024, 2, {4, 5, 6, 7}, 7);
  Code(header, 2048, 2);
  SwapPairs(header);
  EXPECT_EQ(Bytes(d0.data[0], d0.data[0] + bytes), header);

  std::vector<std::vector<u16>> pages[4];
  for (u32 blk = 0; blk < 4; ++blk) {
    const Delivered d = PageData(m, w, blk, 1);
    for (u32 s = 0; s < 4; ++s) pages[s].push_back(words(d.data[s]));
  }
  EXPECT_EQ(Walk(m, pages), 4);
  std::vector<u8> info(1024, 0);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(info[40], 0x2);
  EXPECT_EQ(info[17], 0x4);
  EXPECT_EQ(info[1023], 0x8);
  EXPECT_EQ(Delete(m), 0u);
}

// Settings and devices refused in Initialize, each with its code and text in
// the scheme's file; the pool and the host are clean afterwards.
TEST_P(IceraRig, Refusals) {
  const struct {
    Geometry g;
    Settings settings;
    u32 code;
    const char* text;
  } cases[] = {
      {Geometry::ThisBuild(), {{"ICERA: Max BB in Header Area", 3}}, 553, "Too many BB allowed in header area!"},
      {Geometry::ThisBuild(), {{"ICERA: Header Copies", 1}}, 553, "Too many BB allowed in header area!"},
      {Geometry::ThisBuild(), {{"ICERA: Filesystem Start Block", 7}}, 553, "Filesystem start block error"},
      {Geometry::ThisBuild(), {{"ICERA: Header Copies", 0}}, 553, "Parameter out of range: ICERA: Header Copies"},
      {Geometry::ThisBuild(), {{"ICERA: Boot Code Blocks", 0x10000}, {"ICERA: Boot Code Copies", 0x10000}}, 553,
       "Filesystem start block error"},
      {Geometry::ThisBuild(), {{"ICERA: Filesystem Start Block", 1005}}, 553,
       "Parameter out of range: ICERA: Filesystem Start Block"},
      {Geometry::With(1024, 64, 2048, 32, 8, 20), {}, 552, "Spare area too small for the ICERA table pages"},
      {Geometry::With(4097, 16, 512, 16, 8, 80), {}, 552, "Device too large for the ICERA bad block bitmap"},
      {[] {
         Geometry g;
         g.img_blocks = 1100;
         return g;
       }(),
       {}, 553, "Image blks exceed device blks"},
  };
  for (const auto& c : cases) {
    Raised r;
    BadBlockMgr* m = MakeIcera(c.settings, c.g, &r);
    ASSERT_NE(m, nullptr) << c.text;
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, GetParam().file);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
    for (const auto& st : c.settings) m_cfg.settings.erase(st.first);
  }
  // The first setting accepted at the edge: F = NumBlocksProgGet.
  BadBlockMgr* m = MakeIcera({{"ICERA: Filesystem Start Block", 1004}});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(kit::TracesStartingWith("FS partition[#"), 0u);
  EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1003));
  EXPECT_EQ(Delete(m), 0u);
}

// Each host allocation refused in turn: the twelve page buffers raise 553,
// the bad-block information 32; the 4-bit check's scratch copy raises 553
// and is gone afterwards. No host block is left.
TEST_P(IceraRig, RefusedAllocations) {
  for (u32 n = 1; n <= 13; ++n) {
    Config().alloc_fail_at = n;
    Raised r;
    BadBlockMgr* m = MakeIcera({}, Geometry::ThisBuild(), &r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r.code, n < 13 ? 553u : 32u) << n;
    EXPECT_EQ(r.text, n < 13 ? "Allocation of ICERA buffers Failed." : "assert failed: m_BadBlockInfo_p") << n;
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
  Config().alloc_fail_at = 14;
  BadBlockMgr* m = MakeIcera({});
  ASSERT_NE(m, nullptr);
  std::vector<u16> page(kPageBytes, 0xFF);
  u16* data[4] = {page.data(), page.data(), page.data(), page.data()};
  m->BB_InitialHandleBBMark();
  const Raised r = Catch([&] { m->BB_TableAnalyzeResult(0, data); });
  if (GetParam().four_bit) {
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Allocation of ICERA buffers Failed.");
  } else {
    EXPECT_FALSE(r.raised);
  }
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(host().LiveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ids, IceraRig, ::testing::ValuesIn(kIds),
                         [](const ::testing::TestParamInfo<Id>& i) {
                           return i.param.four_bit ? std::string("Icera4bit") : std::string("Icera");
                         });

}  // namespace
}  // namespace bbmtest
