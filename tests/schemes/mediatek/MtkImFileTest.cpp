// The IM file reader of the V310 layout on the scheme rig, the bench's small
// device: the test's own builder writes the IM file, the tables, the control
// information and the FS disk headers into the image; the reader's fields,
// its refusals (each with its text) and the job blocks it selects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bbm/SchemeSupport.h"
#include "schemes/mediatek/MtkImFile.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/mediatek/MtkV310Oracle.h"

namespace bbmtest {
namespace {

// The reader is given this name, and the refusal test expects it back as the file of each raised
// error.
const char kFile[] = "..\\BBMgr_MTK_WCT_V310.cpp";
// The limit given to Read() and the end of the program map, which covers blocks 0 to 59.
const u32 kProgBlocks = 60;  // 64 blocks, at most 4 bad

using enginetest::mtkoracle::ImBuilder;

class ImFileTest : public BbmTest {
 protected:
  // A scheme of the small device (the reader takes its geometry and host).
  BadBlockMgr* Scheme(const ImBuilder& b) {
    // The image goes into the configuration before the scheme is made, so a test that calls this
    // in a loop gets a new scheme on the new builder's image each time.
    Config().image = b.Build();
    Stop();
    // The 16-bit device has 1024 + 32 words per page, which is 2048 + 64 bytes as on the byte-wide
    // one, so byte offsets into the image hold for both widths.
    return Make(0x1, b.width == 8 ? Geometry::Small() : Geometry::With(64, 8, 1024, 32, 16, 4));
  }
  std::set<u32> Selected() {
    std::set<u32> out;
    for (u32 blk = 0; blk < kProgBlocks; ++blk)
      if (host().BlockSelected(BLOCK_MAP_PROGRAM, blk)) out.insert(blk);
    return out;
  }
  // Reads b and selects its blocks (after leaving out 0 .. 59 as the scheme
  // does); what was raised.
  Raised ReadAndSelect(const ImBuilder& b) {
    // The reader is a local, so it is destroyed on return even when Read() or JobSelect() raised.
    // Callers depend on that when they expect LiveBlocks() to be 0 afterwards.
    BadBlockMgr* m = Scheme(b);
    MtkImFile im(*m, kFile);
    return Catch([&] {
      im.Read(kProgBlocks);
      // Everything is deselected first, so what Selected() finds later was put there by
      // JobSelect(). A raise in Read() skips both steps.
      bbm::ProgramMapSet(m->m_flashapi_p, m->m_dev_blocks, 0, kProgBlocks, false);
      im.JobSelect();
    });
  }
  // Compares whole lines, so the expected text must include its trailing newline.
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

// Both ends are included: Range(17, 21) gives five blocks. A from above to gives an empty set.
std::set<u32> Range(u32 from, u32 to) {
  std::set<u32> s;
  for (u32 b = from; b <= to; ++b) s.insert(b);
  return s;
}

TEST_F(ImFileTest, FixtureIsReadAndSelectsItsBlocks) {
  for (u8 width : {8, 16}) {
    ImBuilder b;
    b.width = width;
    b.header[2] = width;  // on 16 bits stored 00 10 00 00
    BadBlockMgr* m = Scheme(b);
    if (width == 16) {
      const std::vector<u8> img = b.Build();
      // Header word 2 sits at bytes 8 to 11. Little-endian 16 would be 10 00 00 00; the bus width
      // swaps the bytes of each pair, hence 00 10 00 00.
      EXPECT_EQ(std::vector<u8>(img.begin() + 8, img.begin() + 12), (std::vector<u8>{0x00, 0x10, 0x00, 0x00}));
    }
    // The reader is built here and not through ReadAndSelect(), because it has to outlive Read()
    // for its fields to be checked.
    MtkImFile im(*m, kFile);
    sim::ClearDebugLines();
    const Raised r = Catch([&] { im.Read(kProgBlocks); });
    ASSERT_FALSE(r.raised) << r.text;
    EXPECT_TRUE(sim::DebugContains("BBMgr_MTK_WCT_V310::Initialize() m_codeImageCnt 2 m_fsImageCnt 1 \n"));
    EXPECT_TRUE(sim::DebugContains("BBMgr_MTK_WCT_V310::InitCodeData() m_normalCBRBlockCount 1\n"));
    EXPECT_EQ(im.Regions(), 2u);
    EXPECT_EQ(im.Region(1).reserve, 2u);
    EXPECT_EQ(im.Image(0).count, 2u);  // 2 x the normal CBR count
    EXPECT_EQ(im.Image(0).reserve, 4u);  // the table's count
    EXPECT_EQ(im.Image(1).flags, 0x01u);
    EXPECT_EQ(im.CtrlCount(), 60u);
    EXPECT_EQ(im.PhyBlkIdx(59), 59u);
    EXPECT_EQ(im.UImage(), -1);
    ASSERT_EQ(im.Disks(), 1u);
    EXPECT_EQ(im.DiskAt(0).first, 16u);
    EXPECT_EQ(im.DiskAt(0).h[7], 64u);
    EXPECT_EQ(im.TableBlocks(im.DiskAt(0)), 1u);
    EXPECT_EQ(im.DiskEntry(0, 1), ImBuilder::E(41, 1));
    EXPECT_EQ(im.DiskEntry(0, 9), ImBuilder::E(51, 0));
    EXPECT_EQ(im.TableBuffer(3, 0)[0], 0xFF);
    bbm::ProgramMapSet(m->m_flashapi_p, m->m_dev_blocks, 0, kProgBlocks, false);
    ASSERT_FALSE(Catch([&] { im.JobSelect(); }).raised);
    std::set<u32> want = {0, 1, 2, 4, 5, 8, 9, 10};
    // The disk starts at block 16 but its selection starts h0 blocks later, at 17, so block 16
    // itself stays out.
    for (u32 blk = 17; blk <= 21; ++blk) want.insert(blk);
    // The cast prints the width as a number; a u8 would come out as a character.
    EXPECT_EQ(Selected(), want) << (int)width;
  }
}

TEST_F(ImFileTest, TwoCodeAndTwoFsImages) {
  ImBuilder b;
  // The upper half of word 11 is the number of images and the lower half the number of regions: 4
  // images, matching the list below, and 2 regions.
  b.header[11] = 0x00040002;
  b.images = {{4, 4, 0x00, 0}, {8, 3, 0x00, 0}, {16, 6, 0x04, 0}, {22, 6, 0x04, 0}};
  b.disks.push_back(b.disks[0]);
  // The copied disk moves to block 22, the first block of the fourth image, so each FS image has
  // one disk.
  b.disks[1].block = 22;
  sim::ClearDebugLines();
  const Raised r = ReadAndSelect(b);
  ASSERT_FALSE(r.raised) << r.text;
  EXPECT_TRUE(sim::DebugContains("BBMgr_MTK_WCT_V310::Initialize() m_codeImageCnt 2 m_fsImageCnt 2 \n"));
}

// Two disks in one FS image: each selected from its own first block + h0.
TEST_F(ImFileTest, EachDiskIsSelectedFromItsOwnStart) {
  ImBuilder b;
  // The image now covers blocks 16 to 27, room for the first disk at 16 to 21 and the second at 22
  // to 27.
  b.images[2] = {16, 12, 0x04, 0};
  b.disks.push_back(b.disks[0]);
  b.disks[1].block = 22;
  ASSERT_FALSE(ReadAndSelect(b).raised);
  std::set<u32> want = {0, 1, 2, 4, 5, 8, 9, 10};
  for (u32 blk : Range(17, 21)) want.insert(blk);
  for (u32 blk : Range(23, 27)) want.insert(blk);
  EXPECT_EQ(Selected(), want);
}

TEST_F(ImFileTest, RefusalsGiveTheirTexts) {
  struct Case {
    const char* what;
    std::function<void(ImBuilder&)> change;
    const char* text;
    const char* line;  // the event line, or null
  };
  // Several values sit just past a limit: with 64 blocks the highest index is 63, so 64 is refused
  // both as phyBlkIdx and as an entry block. In "200 regions" the lower half of word 11 is 0xC8.
  const Case cases[] = {
      {"4096-byte pages", [](ImBuilder& b) { b.header[0] = 0x00201000; }, "IM File is unmatch with device", nullptr},
      {"ECC version 4", [](ImBuilder& b) { b.header[3] = 0x00040500; }, "IM File is not supported", nullptr},
      {"B-image in the middle", [](ImBuilder& b) { b.images[0].flags = 0x80; }, "B-Image is not the last code image",
       nullptr},
      {"U-image without a B-image", [](ImBuilder& b) { b.images[0].flags = 0x10; },
       "U-Image is not the last code image", nullptr},
      {"disk past its image", [](ImBuilder& b) { b.disks[0].h[3] = 10, b.disks[0].h[5] = 10; }, "IM File Error.\n",
       "IM file field disk size out of range\n"},
      {"region covering block 0", [](ImBuilder& b) { b.regions[0].first = 0; }, "DummyBlk shouldn't be programmed!",
       nullptr},
      {"200 regions", [](ImBuilder& b) { b.header[11] = 0x000300C8; }, "IM File Error.\n",
       "IM file field w11 regions out of range\n"},
      {"I1 with 60 blocks", [](ImBuilder& b) { b.images[1].count = 60; }, "IM File Error.\n",
       "IM file field image blocks out of range\n"},
      {"phyBlkIdx 64", [](ImBuilder& b) { b.ctrl[7] = 64; }, "IM File Error.\n",
       "IM file field phyBlkIdx out of range\n"},
      {"h1 0", [](ImBuilder& b) { b.disks[0].h[1] = 0; }, "IM File Error.\n", "IM file field h1 groups out of range\n"},
      {"group 9", [](ImBuilder& b) { b.disks[0].entries[3] = ImBuilder::E(43, 9); }, "IM File Error.\n",
       "IM file field entry group out of range\n"},
      {"h7 16", [](ImBuilder& b) { b.disks[0].h[7] = 16; }, "IM File Error.\n",
       "IM file field h7 table size out of range\n"},
      {"entry block 64", [](ImBuilder& b) { b.disks[0].entries[0] = ImBuilder::E(64, 0); }, "IM File Error.\n",
       "IM file field entry block out of range\n"},
      {"control count past the image", [](ImBuilder& b) { b.count_override = 600000; },
       "IM File Error.\n", "IM file field w10 control information out of range\n"},
  };
  for (const Case& c : cases) {
    // A fresh builder for each case keeps the change under test the only difference from the
    // fixture.
    ImBuilder b;
    c.change(b);
    const Raised r = ReadAndSelect(b);
    EXPECT_TRUE(r.raised) << c.what;
    EXPECT_EQ(r.code, 553u) << c.what;
    EXPECT_EQ(r.file, kFile) << c.what;
    EXPECT_EQ(r.text, c.text) << c.what;
    // Cases that share the text "IM File Error.\n" are told apart only by their event line. The
    // lines all differ, so one logged by an earlier case cannot satisfy a later one.
    if (c.line != nullptr) {
      EXPECT_TRUE(Logged(c.line)) << c.what;
    }
    EXPECT_EQ(host().LiveBlocks(), 0u) << c.what;  // the reader is gone with its buffers
  }
}

TEST_F(ImFileTest, RefusedAllocationRaisesAndLeaksNothing) {
  // Moves the failure through nine successive allocations. The later it strikes, the more buffers
  // are already held and must be given back.
  for (u32 at = 1; at <= 9; ++at) {
    Config().alloc_fail_at = at;
    const Raised r = ReadAndSelect(ImBuilder());
    EXPECT_TRUE(r.raised) << at;
    EXPECT_EQ(r.text, "Allocation of V310 buffers Failed.") << at;
    EXPECT_EQ(host().LiveBlocks(), 0u) << at;
  }
  Config().alloc_fail_at = 0;
}

TEST_F(ImFileTest, MainOnlyReadsSkipTheSpareArea) {
  ImBuilder b;
  BadBlockMgr* m = Scheme(b);
  MtkImFile im(*m, kFile);
  std::vector<u8> got(8, 0);
  // From 4 bytes before page 0's spare area: 4 main bytes, then page 1's.
  im.GetImageData(2044, got.data(), 8, true, false, false);
  // Page 1 starts at byte 2112 (2048 + 64), so the read must jump from 2047 to 2112 and leave out
  // spare bytes 2048 to 2111.
  const std::vector<u8> img = b.Build();
  EXPECT_EQ(got, (std::vector<u8>{img[2044], img[2045], img[2046], img[2047], img[2112], img[2113], img[2114],
                                  img[2115]}));
  // 64 blocks of 8 pages of 2112 bytes make 1081344, the first offset past the device, so even a
  // short read there is refused.
  const Raised r = Catch([&] { im.GetImageData(64ull * 8 * 2112, got.data(), 4, true, true, true); });
  EXPECT_EQ(r.text, "Invalid parameter for GetImageData.\n");
  // A length of 0 is refused too, at an offset that is itself valid.
  EXPECT_EQ(Catch([&] { im.GetImageData(0, got.data(), 0, true, true, true); }).code, 553u);
}

}  // namespace
}  // namespace bbmtest
