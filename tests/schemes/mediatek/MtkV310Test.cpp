// Scheme 0xE8 (MTK WCT V310) on the scheme rig, the bench's small device
// with the test's own IM fixture: where each socket's blocks go, the
// refusals of Initialize, the sockets that cannot be placed, the mark check
// and its verdicts, the re-mark settings, and the pages of a 16-bit device.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/mediatek/BBMgr_MTK_WCT_V310.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/mediatek/MtkV310Oracle.h"

namespace bbmtest {
namespace {

using enginetest::mtkoracle::ImBuilder;
using Bytes = std::vector<u8>;
using enginetest::mtkoracle::kBad;
using enginetest::mtkoracle::Placement;

static_assert(sizeof(BBMgr_MTK_WCT_V310) <= LM_Phapi::kPsHeapSize, "the scheme fits the pool");

constexpr u32 kV310 = 0xE8;
const char kFile[] = "..\\BBMgr_MTK_WCT_V310.cpp";
const u32 kUnmapped = 0xFFFFFFFFu;

// The fixture's socket lists and where each socket's logical blocks go.

Geometry Wide() { return Geometry::With(64, 8, 1024, 32, 16, 4); }

class V310Rig : public BbmTest {
 protected:
  BBMgr_MTK_WCT_V310* Scheme(const ImBuilder& b, const Geometry& g = Geometry::Small()) {
    Config().image = b.Build();
    Stop();
    return static_cast<BBMgr_MTK_WCT_V310*>(Make(kV310, g));
  }
  Raised Refused(const ImBuilder& b, const Geometry& g = Geometry::Small()) {
    Config().image = b.Build();
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kV310, g, &r);
    EXPECT_EQ(Delete(m), 0u);
    return r;
  }
  bool Logged(const std::string& line) {
    for (const std::string& l : EventLog())
      if (l == line) return true;
    return false;
  }
  // The selected blocks among the 60 the scheme programs (its block count).
  std::set<u32> Selected() {
    std::set<u32> out;
    for (u32 blk = 0; blk < 60; ++blk)
      if (host().BlockSelected(BLOCK_MAP_PROGRAM, blk)) out.insert(blk);
    return out;
  }
  // One page-check scan: state(s, blk) is 'E' (page 0 bytes 512..513
  // erased), 'R' (the re-mark value) or 'B' (anything else).
  void Scan(BadBlockMgr* m, const std::function<char(int, u32)>& state) {
    ASSERT_EQ(m->BB_InitialHandleBBMark(), 1);
    for (u32 blk = 0; blk < 64; ++blk)
      for (int idx = 0; idx < m->BB_MarkGetNumPages((int)blk); ++idx) {
        std::vector<u16> status(2112, 0);
        for (int s = 0; s < 4; ++s)
          if (state(s, blk) != (idx == 0 ? 'E' : 'R'))
            status[512] |= (u16)(1u << s), status[513] |= (u16)(1u << s);
        m->BB_MarkAnalyzePageResult(idx, (int)blk, status.data());
      }
  }
};

TEST_F(V310Rig, FixtureSelectsItsBlocksAndPlacesEverySocket) {
  BBMgr_MTK_WCT_V310* m = Scheme(ImBuilder());
  std::set<u32> want = {0, 1, 2, 4, 5, 8, 9, 10, 17, 18, 19, 20, 21};
  EXPECT_EQ(Selected(), want);
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  EXPECT_TRUE(Fails().empty());
  for (int s = 0; s < 4; ++s)
    for (const auto& e : Placement(s))
      EXPECT_EQ(Translate(m, e.first).phys[s], e.second)
          << "socket " << s << " logical " << e.first;
  // Places in the layout: s1's logical 5 keeps its index although it took
  // the replacement block 5.
  EXPECT_EQ(m->PlaceOf(1, 5), 4u);
  EXPECT_EQ(m->PlaceOf(2, 9), 9u);
  // An unmapped block goes to the last block.
  sim::ClearDebugLines();
  EXPECT_EQ(Translate(m, 3).phys[0], 63u);
  EXPECT_TRUE(sim::DebugContains("unused 3 blk has called\n"));
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(host().LiveBytes(), 0u);  // the default re-mark text included
  EXPECT_EQ(PoolLive(), 0);
}

// Initialize refuses each of these with its text; nothing is left behind.
TEST_F(V310Rig, InitializeRefusalsGiveTheirTexts) {
  struct Case {
    const char* what;
    std::function<void(ImBuilder&)> change;
    u32 code;
    const char* text;
    const char* line;  // the event line, or null
  };
  const std::string long_text(513, 'x');
  const Case cases[] = {
      {"200 regions", [](ImBuilder& b) { b.header[11] = 0x000300C8; }, 553, "IM File Error.\n",
       "IM file field w11 regions out of range\n"},
      {"I1 with 60 blocks", [](ImBuilder& b) { b.images[1].count = 60; }, 553, "IM File Error.\n",
       "IM file field image blocks out of range\n"},
      {"phyBlkIdx 64", [](ImBuilder& b) { b.ctrl[7] = 64; }, 553, "IM File Error.\n",
       "IM file field phyBlkIdx out of range\n"},
      {"h1 0", [](ImBuilder& b) { b.disks[0].h[1] = 0; }, 553, "IM File Error.\n",
       "IM file field h1 groups out of range\n"},
      {"group 9", [](ImBuilder& b) { b.disks[0].entries[3] = ImBuilder::E(43, 9); }, 553,
       "IM File Error.\n", "IM file field entry group out of range\n"},
      {"h7 16", [](ImBuilder& b) { b.disks[0].h[7] = 16; }, 553, "IM File Error.\n",
       "IM file field h7 table size out of range\n"},
      {"513-byte re-mark text", nullptr, 553, "Parameter out of range: MTK: Rmark pattern",
       nullptr},
  };
  for (const Case& c : cases) {
    ImBuilder b;
    if (c.change) c.change(b);
    if (!c.change) Config().text_settings["MTK: Rmark pattern"] = long_text;
    const Raised r = Refused(b);
    Config().text_settings.clear();
    EXPECT_TRUE(r.raised) << c.what;
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.file, kFile) << c.what;
    EXPECT_EQ(r.text, c.text) << c.what;
    if (c.line != nullptr) {
      EXPECT_TRUE(Logged(c.line)) << c.what;
    }
    EXPECT_EQ(host().LiveBytes(), 0u) << c.what;  // the text copy too
    EXPECT_EQ(PoolLive(), 0) << c.what;
  }
  // A spare of 32 bytes per 2048 gives fewer units than sectors.
  const Raised r = Refused(ImBuilder(), Geometry::With(64, 8, 2048, 32, 8, 4));
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "V310 sector layout needs 16 spare bytes per 512 main bytes");
}

TEST_F(V310Rig, EveryRefusedAllocationRaisesAndLeaksNothing) {
  Config().image = ImBuilder().Build();
  Config().text_settings["MTK: Rmark pattern"] = "OWN TEXT";
  EXPECT_GT(
      RefusedAllocations(kV310, Geometry::Small(), "Allocation of V310 buffers Failed.", kFile),
      20u);
  Config().text_settings.clear();
}

// A socket that cannot be placed is failed with the READ operation; the
// others are placed.
TEST_F(V310Rig, SocketsThatCannotBePlacedFail) {
  struct Case {
    const char* what;
    std::function<void(ImBuilder&)> change;
    std::vector<u32> s1;  // socket 1's list; the others have none
    u8 failed;
  };
  const Case cases[] = {
      // I1 needs blocks 7, 10, 11: past its 3-block span.
      {"span overrun", [](ImBuilder& b) { b.images[1].reserve = 3; }, {8, 9}, 0x2},
      // Group 1's spares 45 and 47 are bad too.
      {"group spares exhausted", nullptr, {41, 45, 47}, 0x2},
      // Control information of five entries: I1 finds no entry.
      {"control count 5", [](ImBuilder& b) { b.ctrl.resize(5); }, {}, 0xF},
  };
  for (const Case& c : cases) {
    ImBuilder b;
    if (c.change) c.change(b);
    BBMgr_MTK_WCT_V310* m = Scheme(b);
    const std::vector<u32> lists[4] = {{}, c.s1, {}, {}};
    const int r = PowerUpSeries(m, lists);
    EXPECT_EQ(r, c.failed == 0xF ? 1 : 0) << c.what;
    u8 failed = 0;
    for (const FailCall& f : Fails()) {
      EXPECT_EQ(f.op, (int)AlgorithmTypes::READ) << c.what;
      failed |= f.mask;
    }
    EXPECT_EQ(failed, c.failed) << c.what;
    EXPECT_TRUE(Logged("Not enough blocks on SKT 3 \n")) << c.what;
    if (c.failed == 0x2) {
      for (const auto& e : Placement(0))
        EXPECT_EQ(Translate(m, e.first).phys[0], e.second) << c.what;
    }
  }
}

// Two disks in one FS image: each disk is placed from its own first block,
// so every selected block is mapped on every socket and none lands on the
// re-mark block.
TEST_F(V310Rig, EveryDiskIsPlacedFromItsOwnStart) {
  ImBuilder b;
  b.images[2] = {16, 12, 0x04, 0};
  b.disks.push_back(b.disks[0]);
  b.disks[1].block = 22;
  b.disks[1].entries.clear();
  for (u32 k = 0; k < 10; ++k)
    b.disks[1].entries.push_back(ImBuilder::E(52 + k, k < 8 ? k % 2 : 0));
  BBMgr_MTK_WCT_V310* m = Scheme(b);
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  EXPECT_TRUE(Fails().empty());
  for (int s = 0; s < 4; ++s) {
    const u32 remark = Translate(m, 0).phys[s];
    for (u32 l : Selected()) {
      EXPECT_NE(m->MapEntry(s, l), kUnmapped) << "socket " << s << " logical " << l;
      if (l != 0) {
        EXPECT_NE(Translate(m, l).phys[s], remark) << "socket " << s << " logical " << l;
      }
    }
    EXPECT_EQ(Translate(m, 23).phys[s], 61u);  // the second disk's table block
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(Translate(m, 24 + k).phys[s], 52 + k);
  }
}

u32 Word(const u8* page, u32 w) {
  return page[4 * w] | page[4 * w + 1] << 8 | page[4 * w + 2] << 16 | (u32)page[4 * w + 3] << 24;
}

// I1 with flags 0x60: its first block goes last (8, 9, 10 on 7, 8, 9 end
// on 9, 7, 8), page 0 of block 8 is the image's header page and page 1
// carries the places of 9 and 10, and of 11, which is not mapped.
TEST_F(V310Rig, FirstBlockLastAndHeaderPage) {
  ImBuilder b;
  b.images[1].flags = 0x60;
  BBMgr_MTK_WCT_V310* m = Scheme(b);
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  EXPECT_EQ(Translate(m, 8).phys[0], 9u);
  EXPECT_EQ(Translate(m, 9).phys[0], 7u);
  EXPECT_EQ(Translate(m, 10).phys[0], 8u);
  Window w(Geometry::Small(), 0, 12);
  const Delivered header = PageData(m, w, 8, 0);
  EXPECT_EQ(header.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(Bytes(header.data[0], header.data[0] + 512), Bytes(w.At(8, 0), w.At(8, 0) + 512));
  const Delivered map = PageData(m, w, 8, 1);
  ASSERT_EQ(map.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(Word(map.data[0], 0), 7u);
  EXPECT_EQ(Word(map.data[0], 1), 8u);
  EXPECT_EQ(Word(map.data[0], 2), 0xFFFFFFFFu);
  EXPECT_EQ(Word(map.data[0], 3), Word(w.At(8, 1), 3));  // past the image's blocks: the image's
  // Socket 2 skips the bad 8: 8, 9, 10 on 7, 9, 10 end on 10, 7, 9.
  EXPECT_EQ(Translate(m, 8).phys[2], 10u);
  EXPECT_EQ(Word(map.data[2], 0), 7u);
  EXPECT_EQ(Word(map.data[2], 1), 9u);
}

// A U-image and a final B-image: the space page reports them in W32..W35
// and keeps the image's words for them, the code list leaves both out.
TEST_F(V310Rig, UAndBImagesInTheSpacePage) {
  ImBuilder b;
  b.header[11] = 0x00040002;
  b.images = {{4, 4, 0x00, 0}, {8, 3, 0x10, 0}, {12, 2, 0x80, 0}, {16, 6, 0x04, 0}};
  BBMgr_MTK_WCT_V310* m = Scheme(b);
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  EXPECT_EQ(Translate(m, 12).phys[0], 10u);
  Window w(Geometry::Small(), 0, 8);
  const Delivered space = PageData(m, w, 4, 3);
  const u8* got = space.data[0];
  const u8* img = w.At(4, 3);
  // W2..W7, the entries of I1 (the U-image) and I2 (the B-image): the image's.
  for (u32 k = 0; k < 32; ++k) EXPECT_EQ(Word(got, k), Word(img, k)) << k;
  EXPECT_EQ(Word(got, 32), 7u);   // U-image: first index
  EXPECT_EQ(Word(got, 33), 9u);   // last index used
  EXPECT_EQ(Word(got, 34), 10u);  // B-image
  EXPECT_EQ(Word(got, 35), 11u);
  u32 sum = 0;
  for (u32 k = 0; k < 67; ++k) sum += Word(got, k);
  EXPECT_EQ(Word(got, 67), sum);
  const Delivered list = PageData(m, w, 4, 2);
  EXPECT_EQ(Word(list.data[0], 5), 2u);
  EXPECT_EQ(Word(list.data[0], 7), 6u);
  for (u32 k = 13; k <= 16; ++k) EXPECT_EQ(Word(list.data[0], k), Word(w.At(4, 2), k)) << k;
}

TEST_F(V310Rig, MarkCheckAsksPageZeroBytes512And513) {
  Set("MTK: Rmark pattern BI", 0x5AA5);
  BBMgr_MTK_WCT_V310* m = Scheme(ImBuilder());
  EXPECT_EQ(m->BB_QueryStyle(), 1);
  EXPECT_EQ(m->BB_MarkGetNumPages(7), 2);
  const u16 value[2] = {0xFFFF, 0x5AA5};
  for (int idx : {0, 1}) {
    std::vector<u16> values(2112, 0x1111), masks(2112, 0x2222);
    int page = -1;
    m->BB_MarkQueryPage(idx, 7, page, values.data(), masks.data());
    EXPECT_EQ(page, 0);
    EXPECT_EQ(values[512], value[idx] & 0xFF);
    EXPECT_EQ(values[513], value[idx] >> 8);
    EXPECT_EQ(masks[512], 0xFF00);
    EXPECT_EQ(masks[513], 0xFF00);
    EXPECT_EQ(values[511], 0x1111);  // the other words as the engine passed them
    EXPECT_EQ(masks[514], 0x2222);
  }
  std::vector<u16> status(2112, 0);
  status[512] = 0x3, status[513] = 0x6;
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(1, 9, status.data()), 0x2);
  const Raised r = Catch([&] { m->BB_MarkAnalyzePageResult(0, 64, status.data()); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Parament Error");

  // A 16-bit device compares bus word 256 whole.
  Config().settings.erase("MTK: Rmark pattern BI");
  ImBuilder wide;
  wide.width = 16;
  wide.header[2] = 16;
  BBMgr_MTK_WCT_V310* w = Scheme(wide, Wide());
  std::vector<u16> values(1056, 0), masks(1056, 0xFFFF);
  int page = -1;
  w->BB_MarkQueryPage(1, 3, page, values.data(), masks.data());
  EXPECT_EQ(values[256], 0x1234);  // a new object: the setting's value is not kept
  EXPECT_EQ(masks[256], 0);
  std::vector<u16> st(1056, 0);
  st[256] = 0x9;
  EXPECT_EQ(w->BB_MarkAnalyzePageResult(0, 3, st.data()), 0x9);

  // Any other width.
  Geometry g32 = Geometry::With(64, 8, 512, 16, 32, 4);
  BadBlockMgr* odd = Construct(kV310, g32);
  const Raised u = Catch([&] { odd->BB_MarkQueryPage(0, 1, page, values.data(), masks.data()); });
  EXPECT_EQ(u.code, 553u);
  EXPECT_EQ(u.text, "Unsupported data width");
}

// The walk from the top: an erased block means a fresh device, a re-mark
// block a programmed one; the engine gets the marks only when every active
// socket was programmed before, the re-mark block then counted good.
TEST_F(V310Rig, ScanVerdictsFromTheTopBlock) {
  BBMgr_MTK_WCT_V310* m = Scheme(ImBuilder());
  const u32 remark[4] = {63, 63, 63, 62};
  auto programmed = [&](int s, u32 blk) {
    if (blk == remark[s]) return 'R';
    if (blk > remark[s] || (s == 1 && blk == 4)) return 'B';
    return blk % 3 == 0 ? 'E' : 'B';  // programmed blocks may read anything
  };
  Scan(m, programmed);
  std::vector<u8> info(64, 0xEE);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  for (u32 blk = 0; blk < 64; ++blk) {
    u8 want = 0;
    for (int s = 0; s < 4; ++s)
      if (programmed(s, blk) != 'E' && blk != remark[s]) want |= (u8)(1u << s);
    EXPECT_EQ(info[blk], want) << "block " << blk;
  }
  EXPECT_TRUE(Fails().empty());

  // A socket where no block ends the walk; socket 0 inactive.
  SetActive(0xE);
  Scan(m, [&](int s, u32 blk) { return s == 2 ? 'B' : programmed(s, blk); });
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  EXPECT_TRUE(Fails().empty());  // no fresh device: nothing failed
  SetActive(0xF);
  EXPECT_TRUE(
      Logged("BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket 2\n"));

  // Socket 1 fresh: the programmed ones are failed with PROGRAM, the engine
  // keeps its own information.
  Scan(m, [&](int s, u32 blk) { return s == 1 ? (blk == 63 ? 'E' : 'B') : programmed(s, blk); });
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  EXPECT_TRUE(Logged("BYTE 13 will to disable re-program ones\n"));
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, (int)AlgorithmTypes::PROGRAM);
  EXPECT_EQ(Fails()[0].mask, 0xD);
}

// The re-mark block: the text and value of the settings (kept until the
// object goes), pages 1.. erased, no conversion; the same for every socket.
TEST_F(V310Rig, RemarkPageCarriesTheSettings) {
  Config().text_settings["MTK: Rmark pattern"] = "OWN MARK";
  Set("MTK: Rmark pattern BI", 0x10ABCD);
  BBMgr_MTK_WCT_V310* m = Scheme(ImBuilder());
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  Window w(Geometry::Small(), 0, 1);
  const Delivered d = PageData(m, w, 0, 0);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(Bytes(d.data[0], d.data[0] + 2112),
            enginetest::mtkoracle::RemarkPage("OWN MARK", 0xABCD, false));
  for (int s = 1; s < 4; ++s) EXPECT_EQ(d.data[s], d.data[0]);
  const Delivered p5 = PageData(m, w, 0, 5);
  EXPECT_EQ(Bytes(p5.data[0], p5.data[0] + 2112), Bytes(2112, 0xFF));
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(host().LiveBytes(), 0u);  // the setting's text was given back
  Config().text_settings.clear();
}

// On a 16-bit device the fields are two bus words, low half first; the
// re-mark text's pairs are exchanged (an odd text with the FF after it) and
// each unit's code is taken over the pair-exchanged bytes.
TEST_F(V310Rig, SixteenBitPagesExchangePairs) {
  Config().text_settings["MTK: Rmark pattern"] = "ODD";
  ImBuilder b;
  b.width = 16;
  b.header[2] = 16;
  BBMgr_MTK_WCT_V310* m = Scheme(b, Wide());
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  Window w(Wide(), 0, 8);
  const Delivered r = PageData(m, w, 0, 0);
  EXPECT_EQ(Bytes(r.data[0], r.data[0] + 2112),
            enginetest::mtkoracle::RemarkPage("ODD", 0x1234, true));
  EXPECT_EQ(r.data[0][3], 'D');
  EXPECT_EQ(r.data[0][2], 0xFF);

  const Delivered cbr = PageData(m, w, 4, 0);
  EXPECT_EQ(cbr.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  Bytes want = w.Page(4, 0);
  const Bytes three = {0x00, 0x03, 0x00, 0x00};
  std::copy(three.begin(), three.end(), want.begin() + 64);
  want = enginetest::mtkoracle::SectorLayout(want, 2048);
  enginetest::mtkoracle::UnitCodes(want, true);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Bytes(cbr.data[s], cbr.data[s] + 2112), want) << s;

  // A page not rebuilt: converted, the image's spare bytes kept.
  const Delivered plain = PageData(m, w, 5, 2);
  EXPECT_EQ(plain.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(Bytes(plain.data[0], plain.data[0] + 2112),
            enginetest::mtkoracle::SectorLayout(w.Page(5, 2), 2048));
  Config().text_settings.clear();
}

}  // namespace
}  // namespace bbmtest
