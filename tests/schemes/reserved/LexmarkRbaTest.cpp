// The Lexmark RBA scheme on the rig: the table header and entry pages with
// their spare codes in the three swap modes, the replacement chains, the
// table read-back and its bounds, refused settings and sockets, and the
// error-bit answers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ecc/free_functions.h"
#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_Lexmark_RBA.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgrLexmarkRBA) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kLex = 0xDE;
using Settings = std::vector<std::pair<const char*, u32>>;

Settings Mandatory(u32 n) {
  return {{"Lex: Manufactory ID", 0xEC}, {"Lex: Device ID", 0xDA},
          {"Lex: Number of Reserved blocks", n}};
}

class LexRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 8192;
  }
  BadBlockMgr* MakeLex(const Settings& settings, const Geometry& g = Geometry::ThisBuild(),
                       Raised* r = nullptr) {
    Set("Bad block handling type", kLex);
    for (const auto& st : settings) Set(st.first, st.second);
    return MakeCaught(kLex, g, r);
  }
  // Page page of block 0 for socket s over an image page of 0x40 + index.
  std::vector<u8> TablePage(BadBlockMgr* m, const Geometry& g, u32 page, int s) {
    Window w(g, 0, 1);
    u8* p = w.At(0, page);
    for (u32 i = 0; i < g.PageBytes(); ++i) p[i] = (u8)(0x40 + i);
    const Delivered d = PageData(m, w, 0, page);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    return std::vector<u8>(d.data[s], d.data[s] + g.PageBytes());
  }
  static std::vector<u8> Image(const Geometry& g) {
    std::vector<u8> p(g.PageBytes());
    for (u32 i = 0; i < p.size(); ++i) p[i] = (u8)(0x40 + i);
    return p;
  }
  // The sixteen spare bytes of the sector at sector, at spare offset at.
  static void Codes(std::vector<u8>& p, u32 main, u32 sector, u32 at) {
    u8 copy[512];
    for (u32 j = 0; j < 512; ++j) copy[j] = p[sector + 4 * (j / 4) + 3 - j % 4];
    unsigned int ecc = 0;
    unsigned char crc = 0;
    GenerateECCandCRC_512(copy, &ecc, &crc);
    u8* spare = p.data() + main + at;
    spare[0] = 0;
    for (u32 i = 1; i < 4; ++i) spare[i] = crc;
    for (u32 r = 0; r < 3; ++r)
      for (u32 i = 0; i < 4; ++i) spare[4 + 4 * r + i] = (u8)(ecc >> (8 * i));
  }
  size_t Lines(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : EventLog()) n += l == line;
    return n;
  }
};

// Mode 2 on this build's device: the header fields over page 0, the entries
// at byte 1024 of page 63, the codes of both, the pool's deselection, and
// the translation along replacement chains.
TEST_F(LexRig, HeaderEntriesAndChains) {
  BadBlockMgr* m = MakeLex(Mandatory(24));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->NumBlocksProgGet(), 1000u);
  EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1000));
  EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1023));
  EXPECT_EQ(Lines("Only #-1 error-bits allowed at maximum per block\n"), 1u);
  EXPECT_EQ(Lines("#0 Block(s) from #0 DO NOT allow error-bits\n"), 1u);
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1, 1023}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  const Geometry g = Geometry::ThisBuild();
  std::vector<u8> page0 = Image(g);
  const std::vector<u8> fields = {0xEC, 0xDA, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                                  0x00, 0x00, 0x00, 0x08};
  std::copy(fields.begin(), fields.end(), page0.begin() + 68);
  const std::vector<u8> f104 = {0x14, 0x00, 0x00, 0x00, 0x00, 0xFC, 0x01, 0x00};
  std::copy(f104.begin(), f104.end(), page0.begin() + 104);
  const std::vector<u8> f132 = {0x00, 0x08, 0x00, 0x00};
  std::copy(f132.begin(), f132.end(), page0.begin() + 132);
  Codes(page0, 2048, 0, 0);
  const std::vector<u8> entries[4] = {{},
                                      {0xFF, 0x03, 0x03, 0x00},
                                      {0xFF, 0x03, 0x05, 0x00, 0xFE, 0x03, 0x11, 0x00},
                                      {0xFF, 0x03, 0x01, 0x00, 0xFE, 0x03, 0xFF, 0x03}};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(TablePage(m, g, 0, s), page0) << s;
    std::vector<u8> page63 = Image(g);
    std::copy(entries[s].begin(), entries[s].end(), page63.begin() + 1024);
    Codes(page63, 2048, 1024, 32);
    EXPECT_EQ(TablePage(m, g, 63, s), page63) << s;
  }
  EXPECT_EQ(Translate(m, 1).phys[3], 1022u);
  EXPECT_EQ(Translate(m, 5).phys[2], 1023u);
  EXPECT_EQ(Translate(m, 17).phys[2], 1022u);
  EXPECT_EQ(Translate(m, 3).phys[0], 3u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// Modes 0 and 1 order the ID word differently.
TEST_F(LexRig, SwapModesOrderEveryValue) {
  for (u32 mode : {0u, 1u}) {
    Settings s = Mandatory(24);
    s.push_back({"Lex: Data Swap Mode", mode});
    BadBlockMgr* m = MakeLex(s);
    ASSERT_NE(m, nullptr);
    const std::vector<u32> bad[4] = {};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    const std::vector<u8> p = TablePage(m, Geometry::ThisBuild(), 0, 0);
    const std::vector<u8> want =
        mode == 0 ? std::vector<u8>{0x00, 0x00, 0xDA, 0xEC} : std::vector<u8>{0x00, 0x00, 0xEC, 0xDA};
    EXPECT_EQ(std::vector<u8>(p.begin() + 68, p.begin() + 72), want) << mode;
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

// The read-back of one page per socket: 8-bit words carry the page bytes.
class LexReadBack : public LexRig {
 protected:
  int Analyze(BadBlockMgr* m, const std::vector<std::vector<u8>>& pages, std::vector<u8>& info) {
    EXPECT_EQ(m->BB_QueryStyle(), 2);
    EXPECT_EQ(m->BB_InitialHandleBBMark(), 1);
    int blk = -1, page = -1;
    EXPECT_EQ(m->BB_TableQueryPage(0, blk, page), 1);
    EXPECT_EQ(blk, 0);
    std::vector<std::vector<u16>> words(4);
    u16* data[4] = {};
    for (int s = 0; s < 4; ++s) {
      words[s].assign(pages[s].begin(), pages[s].end());
      data[s] = words[s].data();
    }
    EXPECT_EQ(m->BB_TableAnalyzeResult(0, data), 1);
    info.assign(m->m_dev_blocks, 0);
    return m->BB_GetBadBlockInfo(info.data());
  }
  static void Slot(std::vector<u8>& p, u32 at, u32 bad, u32 repl) {
    p[at] = (u8)repl;
    p[at + 1] = (u8)(repl >> 8);
    p[at + 2] = (u8)bad;
    p[at + 3] = (u8)(bad >> 8);
  }
};

// Listed slots set their socket's bit; a block past the device sets none;
// an inactive socket is skipped.
TEST_F(LexReadBack, SlotsGiveTheLists) {
  BadBlockMgr* m = MakeLex(Mandatory(24));
  ASSERT_NE(m, nullptr);
  SetActive(0xB);  // socket 2 inactive
  const Geometry g = Geometry::ThisBuild();
  std::vector<std::vector<u8>> pages(4, std::vector<u8>(g.PageBytes(), 0xFF));
  Slot(pages[1], 1024, 5, 1023);
  Slot(pages[1], 1028, 17, 1022);
  Slot(pages[3], 1024, 1, 1023);
  Slot(pages[3], 1028, 1023, 1022);
  Slot(pages[0], 1024, 4096, 0);   // past the device
  Slot(pages[2], 1024, 40, 1023);  // inactive socket
  std::vector<u8> info;
  EXPECT_EQ(Analyze(m, pages, info), 1);
  std::vector<u8> want(1024, 0);
  want[5] = want[17] = 0x2;
  want[1] = want[1023] = 0x8;
  EXPECT_EQ(info, want);
  EXPECT_EQ(Delete(m), 0u);
}

// 512-byte pages: all 50 slots of a listed window are read, though the
// table image overlaps the window; 2048-byte pages with n 100: a full
// window of 64 entries may hide more, so no answer is given.
TEST_F(LexReadBack, WindowBounds) {
  {
    const Geometry g = Geometry::With(2048, 32, 512, 16, 8, 40);
    BadBlockMgr* m = MakeLex(Mandatory(80), g);
    ASSERT_NE(m, nullptr);
    std::vector<std::vector<u8>> pages(4, std::vector<u8>(g.PageBytes(), 0xFF));
    for (u32 k = 0; k < 50; ++k) Slot(pages[0], 4 * k, 100 + k, 2047 - k);
    std::vector<u8> info;
    EXPECT_EQ(Analyze(m, pages, info), 1);
    u32 listed = 0;
    for (u32 b = 0; b < 2048; ++b) listed += info[b] == 1 && b >= 100 && b < 150;
    EXPECT_EQ(listed, 50u);
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
  BadBlockMgr* m = MakeLex(Mandatory(100));
  ASSERT_NE(m, nullptr);
  const Geometry g = Geometry::ThisBuild();
  std::vector<std::vector<u8>> pages(4, std::vector<u8>(g.PageBytes(), 0xFF));
  for (u32 k = 0; k < 64; ++k) Slot(pages[1], 1024 + 4 * k, 100 + k, 1023 - k);
  std::vector<u8> info;
  EXPECT_EQ(Analyze(m, pages, info), 0);
  EXPECT_EQ(Delete(m), 0u);
}

// Settings and sizes refused in Initialize; the pool and the host stay
// clean. (Settings stay set for the cases after.)
TEST_F(LexRig, RefusalsInInitialize) {
  const struct {
    Geometry g;
    Settings settings;
    u32 alloc_fail_at;
    u32 code;
    const char* text;
  } cases[] = {
      {Geometry::ThisBuild(), {}, 0, 553, "Missed Special Feature 'Lex: Manufactory ID'"},
      {Geometry::ThisBuild(), {{"Lex: Manufactory ID", 0xEC}}, 0, 553,
       "Missed Special Feature 'Lex: Device ID'"},
      {Geometry::ThisBuild(), {{"Lex: Device ID", 0xDA}}, 0, 553,
       "Missed Special Feature 'Lex: Number of Reserved blocks'"},
      {Geometry::ThisBuild(), {{"Lex: Number of Reserved blocks", 1025}}, 0, 553,
       "the value of 'Lex: Number of Reserved blocks' is over range!"},
      {Geometry::ThisBuild(), {{"Lex: Number of Reserved blocks", 257}}, 0, 553,
       "the value of 'Lex: Number of Reserved blocks' is over range!"},
      {Geometry::Small(), {{"Lex: Number of Reserved blocks", 2}}, 0, 552,
       "Only 512 and 2048 byte pages supported by this BBM"},
      {Geometry::ThisBuild(), {}, 1, 553, "No Enough memory allocated\n"},
      {Geometry::ThisBuild(), {}, 13, 32, "assert failed: m_BadBlockInfo_p"},
  };
  for (const auto& c : cases) {
    Config().alloc_fail_at = c.alloc_fail_at;
    Raised r;
    BadBlockMgr* m = MakeLex(c.settings, c.g, &r);
    ASSERT_NE(m, nullptr) << c.text;
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

// A socket over the limit is failed with its line and keeps no table: it
// translates every block to itself. A pool placed over image blocks fails
// the sockets that would use it.
TEST_F(LexRig, RefusedSockets) {
  BadBlockMgr* m = MakeLex(Mandatory(2));
  ASSERT_NE(m, nullptr);
  std::vector<u32> bad[4] = {{}, {}, {5, 17, 40}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Lines("Found too many bad blocks: 3, on DUT2, max allowed is 2 \n"), 1u);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x4);
  for (u32 b : {5u, 17u, 40u}) EXPECT_EQ(Translate(m, b).phys[2], b);
  EXPECT_EQ(Delete(m), 0u);
  Stop();

  Settings s = Mandatory(24);
  s.push_back({"Lex: Next Block of Reserved Area", 500});
  m = MakeLex(s);
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad2[4] = {{}, {3}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad2), 0);
  EXPECT_EQ(Lines("Replacement block 499 of block 3 is an image block on DUT3 \n"), 1u);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x2);
  EXPECT_EQ(Translate(m, 3).phys[1], 3u);
  EXPECT_EQ(Delete(m), 0u);
}

// The error-bit budget and the area without allowance.
TEST_F(LexRig, ErrorBitAnswers) {
  Settings s = Mandatory(24);
  s.push_back({"Max Error Bits Per Block", 4});
  s.push_back({"No Error Bits Area: Start Block", 10});
  s.push_back({"No Error Bits Area: Num Blocks", 5});
  BadBlockMgr* m = MakeLex(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Lines("Only #4 error-bits allowed at maximum per block\n"), 1u);
  EXPECT_EQ(Lines("#5 Block(s) from #10 DO NOT allow error-bits\n"), 1u);
  EXPECT_EQ(m->TotallyErrorBitsAllowedInBlock(0), 4u);
  for (int b : {10, 14}) EXPECT_EQ(m->ErrorBitsAllowedPerSector(b), 0u) << b;
  for (int b : {9, 15}) EXPECT_EQ(m->ErrorBitsAllowedPerSector(b), 0xFFFFFFFFu) << b;
  EXPECT_EQ(Delete(m), 0u);
}

}  // namespace
}  // namespace bbmtest
