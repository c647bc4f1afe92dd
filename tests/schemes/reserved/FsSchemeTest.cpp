// The file-system style scheme on the rig: the reserved area and its lines,
// the bad blocks' replacements from the reserved area's start upward, the
// map pairs on page 0 of block 0 in both byte orders, a bad block 0, and the
// sizes Initialize refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_FS.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgrFS) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kFs = 0x0B;

class FsRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 70000;
  }
  BadBlockMgr* MakeFs(const Geometry& g = Geometry::ThisBuild(), Raised* r = nullptr) {
    Set("Bad block handling type", kFs);
    return MakeCaught(kFs, g, r);
  }
  // Page 0 of block 0 for socket s over an image page of 0x30 + byte index.
  std::vector<u8> MapPage(BadBlockMgr* m, const Geometry& g, int s) {
    Window w(g, 0, 1);
    u8* p = w.At(0, 0);
    for (u32 i = 0; i < g.PageBytes(); ++i) p[i] = (u8)(0x30 + i);
    const Delivered d = PageData(m, w, 0, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    return std::vector<u8>(d.data[s], d.data[s] + g.PageBytes());
  }
  // The expected page: the image's bytes 0..7, the pairs, then 0xFF.
  static std::vector<u8> Want(const Geometry& g, const std::vector<u8>& pairs) {
    std::vector<u8> p(g.PageBytes(), 0xFF);
    for (u32 i = 0; i < 8; ++i) p[i] = (u8)(0x30 + i);
    std::copy(pairs.begin(), pairs.end(), p.begin() + 8);
    return p;
  }
  size_t Lines(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : EventLog()) n += l == line;
    return n;
  }
};

// This build's device: the reserved area 1004..1023 and its lines; each
// socket's bad blocks take the good reserved blocks from 1004 upward, also
// a bad block inside the reserved area; translation follows them.
TEST_F(FsRig, ReplacementsAndMapPairs) {
  BadBlockMgr* m = MakeFs();
  ASSERT_NE(m, nullptr);
  for (const char* l : {"No image page get.\n", "m_usRBAStartNo=1004, m_usRBABlkAmount=20",
                        "m_usUBAStartNo=0", "Max user data size = 135708672 bytes"})
    EXPECT_EQ(Lines(l), 1u) << l;
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {7, 300, 1004}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  const Geometry g = Geometry::ThisBuild();
  EXPECT_EQ(MapPage(m, g, 0), Want(g, {}));
  EXPECT_EQ(MapPage(m, g, 1), Want(g, {0x03, 0x00, 0xEC, 0x03}));
  EXPECT_EQ(MapPage(m, g, 2), Want(g, {0x05, 0x00, 0xEC, 0x03, 0x11, 0x00, 0xED, 0x03}));
  EXPECT_EQ(MapPage(m, g, 3), Want(g, {0x07, 0x00, 0xED, 0x03, 0x2C, 0x01, 0xEE, 0x03, 0xEC,
                                       0x03, 0xEF, 0x03}));
  const struct {
    u32 logical;
    u32 phys[4];
  } want[] = {{3, {3, 1004, 3, 3}},      {5, {5, 5, 1004, 5}},       {17, {17, 17, 1005, 17}},
              {7, {7, 7, 7, 1005}},      {300, {300, 300, 300, 1006}}, {1003, {1003, 1003, 1003, 1003}}};
  for (const auto& w : want) {
    const Placed p = Translate(m, w.logical);
    EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), std::vector<u32>(w.phys, w.phys + 4))
        << w.logical;
  }
  // A data page other than page 0 of block 0 is the image's, one buffer.
  Window w(g, 0, 2);
  w.Fill(1, 0, 0x77);
  const Delivered d = PageData(m, w, 1, 0);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(std::vector<u8>(d.data[0], d.data[0] + g.PageBytes()), w.Page(1, 0));
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// On a 16-bit device the pairs are stored high byte first unless the
// host's byte-order option is set.
TEST_F(FsRig, WideBusByteOrderOption) {
  for (int option : {0, 1}) {
    Config().option_byte_order = option;
    const Geometry g = Geometry::Wide16();
    BadBlockMgr* m = MakeFs(g);
    ASSERT_NE(m, nullptr);
    const std::vector<u32> bad[4] = {{7}, {}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    const std::vector<u8> pairs =
        option == 0 ? std::vector<u8>{0x00, 0x07, 0x03, 0xEC} : std::vector<u8>{0x07, 0x00, 0xEC, 0x03};
    EXPECT_EQ(MapPage(m, g, 0), Want(g, pairs)) << option;
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

// A bad block 0 is reported by the base checks and again as the map's
// block, with the failure value 0; the map is still built.
TEST_F(FsRig, BadBlockZeroFailsTheSocketTwice) {
  BadBlockMgr* m = MakeFs();
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{}, {0, 9}, {}, {}};
  PowerUpSeries(m, bad);
  EXPECT_EQ(Lines("Block 0 for map table is bad on DUT2."), 1u);
  ASSERT_FALSE(Fails().empty());
  const FailCall last = Fails().back();
  EXPECT_EQ(last.mask, 0x2);
  EXPECT_EQ(last.op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(last.value, 0);
  EXPECT_EQ(Translate(m, 9).phys[1], 1005u);
  EXPECT_EQ(Delete(m), 0u);
}

// Sizes Initialize refuses: a maximum that leaves no user area, a map page
// too small for the maximum's pairs, more blocks than 16 bits can name, and
// an image larger than the user area.
TEST_F(FsRig, RefusalsInInitialize) {
  Geometry big_image = Geometry::Small();
  const struct {
    const char* name;
    Geometry g;
    u64 image_bytes;
    u32 code;
    const char* text;
  } cases[] = {
      {"NoUserArea", Geometry::With(64, 8, 2048, 64, 8, 100), 0, 553,
       "UBA start block is in RBA area."},
      {"MapRoom", Geometry::With(1024, 64, 512, 16, 8, 131), 0, 553,
       "Bad block maximum exceeds the FS map page"},
      {"TooManyBlocks", Geometry::With(65536, 8, 2048, 64, 8, 20), 0, 552,
       "Devices of more than 65535 blocks are not supported by this BBM"},
      {"ImageTooLarge", big_image, 61ull * 8 * 2112, 41,
       "User data image size exceeds maximum available size"},
  };
  for (const auto& c : cases) {
    Config().image.assign(c.image_bytes, 0xFF);
    Raised r;
    BadBlockMgr* m = MakeFs(c.g, &r);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.text.rfind(c.text, 0), 0u) << c.name << ": " << r.text;
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

// The maximum user data size of a large device is computed and posted in
// 64 bits.
TEST_F(FsRig, LargeDeviceSizeIn64Bits) {
  BadBlockMgr* m = MakeFs(Geometry::With(8192, 128, 4096, 128, 8, 160));
  ASSERT_NE(m, nullptr);
  // 4224 bytes x (8192 - 160) blocks x 128 pages.
  EXPECT_EQ(Lines("Max user data size = 4342677504 bytes"), 1u);
  EXPECT_EQ(Delete(m), 0u);
}

}  // namespace
}  // namespace bbmtest
