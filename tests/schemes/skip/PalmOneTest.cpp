// The PalmOne list page scheme (0x27) on the rig: geometries (mark offset,
// CRC position, refused buses), its CRC, the early-bad-block refusal, the
// page rebuilt at every request, and its memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_Skip_PalmOne.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Skip_PalmOne) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kId = 0x27;
const char* const kFile = "..\\BBMgr_Skip_PalmOne";

// The target's MSB-first CRC, bit by bit (see the job tests).
u32 OracleCrc(const u8* d, size_t n) {
  u32 r = ~((u32)d[0] << 24 | (u32)d[1] << 16 | (u32)d[2] << 8 | (u32)d[3]);
  for (size_t k = 4; k < n; ++k)
    for (int bit = 7; bit >= 0; --bit) {
      const bool out = (r & 0x80000000u) != 0;
      r = (r << 1) | ((d[k] >> bit) & 1u);
      if (out) r ^= 0x04C11DB7u;
    }
  return ~r;
}

const Geometry kSmallPage = Geometry::With(1024, 32, 512, 16, 8, 20);

std::vector<u8> ListPageOf(BadBlockMgr* m, const Geometry& g, u32 socket) {
  Window w(g, 0, 1);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  m->PageDataGet(0, 15, mode, data, w.impi);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  if (data[socket] == nullptr) return {};
  return std::vector<u8>(data[socket], data[socket] + g.PageBytes());
}

// The engine reads the mark offset once, before Initialize: a small-page
// device is scanned at spare byte 5 from the start.
TEST_F(BbmTest, PalmOneMarkOffsetIsSetAtConstruction) {
  EXPECT_EQ(Construct(kId, kSmallPage)->GetBadBlockMarkOffset(), 5u);
  Stop();
  EXPECT_EQ(Construct(kId, Geometry::ThisBuild())->GetBadBlockMarkOffset(), 0u);
}

// On a 512-byte main area the CRC sits at spare bytes 0..3.
TEST_F(BbmTest, PalmOneSmallPageCarriesTheCrcAtSpare0) {
  BadBlockMgr* m = Make(kId, kSmallPage);
  std::vector<u32> bad[4] = {{}, {2, 300}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  std::vector<u8> want(512 + 16, 0xFF);
  const std::vector<u8> head = {0xCE, 0xFA, 0xAD, 0xBA, 2, 0, 0, 0, 2, 0, 0, 0,
                                0x2C, 0x01, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA};
  std::copy(head.begin(), head.end(), want.begin());
  const u32 crc = OracleCrc(want.data(), 512);
  for (int i = 0; i < 4; ++i) want[512 + i] = (u8)(crc >> (8 * i));
  EXPECT_EQ(ListPageOf(m, kSmallPage, 1), want);
}

// The page CRC: of a message followed by four zero bytes it is the
// CRC-32/BZIP2 of the message (check value of "123456789": 0xFC891918).
TEST_F(BbmTest, PalmOneCrcIsTheTargetsMsbFirstCrc) {
  auto* m = static_cast<BBMgr_Skip_PalmOne*>(Make(kId));
  u8 msg[13] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0};
  m->crc32_init();
  EXPECT_EQ(m->calc_crc(msg, 13), 0xFC891918u);
  EXPECT_EQ(BBMgr_Skip_PalmOne::crctab()[1], 0x04C11DB7u);
  EXPECT_EQ(m->calc_crc(msg, 3), 0xFFFFFFFFu);
}

// The layout counts bus words as bytes: a 16-bit device is refused before
// anything is taken from the host.
TEST_F(BbmTest, PalmOneRefusesA16BitDevice) {
  BadBlockMgr* m = Construct(kId, Geometry::Wide16());
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, "PalmOne list page needs an 8-bit device");
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// Each of the 16 buffers refused in turn: 553 with the scheme's text, and
// DeleteObj still gives back every buffer taken before.
TEST_F(BbmTest, PalmOneRefusedBufferRaisesAndLeavesNothing) {
  for (u32 n = 1; n <= 16; ++n) {
    BadBlockMgr* m = Construct(kId, Geometry::ThisBuild());
    host().SetAllocFailure(host().AllocCalls() + n, false);
    Raised r = Catch([&] { m->Initialize(); });
    EXPECT_EQ(r.code, 553u) << "allocation " << n;
    EXPECT_EQ(r.text, "Allocation of PalmOne buffers Failed.") << "allocation " << n;
    EXPECT_EQ(Delete(m), 0u) << "allocation " << n;
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

TEST_F(BbmTest, PalmOneDeleteTracesAndFreesEverything) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> bad[4] = {{5}, {}, {9, 10}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_FALSE(ListPageOf(m, Geometry::ThisBuild(), 0).empty());
  EXPECT_EQ(host().LiveBlocks(), 16u);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(sim::DebugLines(), (std::vector<std::string>{"BBMgr_Skip_PalmOne: dtor\n",
                                                         "BadBlockMgr: dtor\n"}));
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

// The list is taken whatever the base check found (a socket refused for its
// block 0 still gets its list), and each request builds the page from the
// last scan; other pages are the image's, the same for every socket.
TEST_F(BbmTest, PalmOnePageFollowsTheLastScan) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> first[4] = {{0, 6}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, first), 0);
  EXPECT_EQ(EventLog().back(), "Block 0 is bad on Skt4");
  std::vector<u8> p = ListPageOf(m, Geometry::ThisBuild(), 0);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(std::vector<u8>(p.begin() + 4, p.begin() + 20),
            (std::vector<u8>{2, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA}));

  std::vector<u32> second[4] = {{}, {}, {}, {1000}};
  SetActive(0xE);  // socket 0 stays out
  EXPECT_EQ(PowerUpSeries(m, second), 0);
  EXPECT_EQ(ListPageOf(m, Geometry::ThisBuild(), 0)[4], 0);
  p = ListPageOf(m, Geometry::ThisBuild(), 3);
  EXPECT_EQ(std::vector<u8>(p.begin() + 4, p.begin() + 12),
            (std::vector<u8>{1, 0, 0, 0, 0xE8, 0x03, 0, 0}));

  Window w(Geometry::ThisBuild(), 0, 2);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  for (u32 page : {14u, 16u}) {
    m->PageDataGet(0, page, mode, data, w.impi);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    EXPECT_EQ(data[0], w.At(0, page));
  }
  m->PageDataGet(1, 15, mode, data, w.impi);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(data[0], w.At(1, 15));
}

// Translation: the skip from block 0; past the device raises 40 in the
// scheme's name.
TEST_F(BbmTest, PalmOneSkipsFromBlock0) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> bad[4] = {{1, 7, 900}, {}, {}, {1023}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1004u);
  Placed a = Translate(m, 1);
  EXPECT_EQ(a.phys[0], 2u);
  EXPECT_EQ(a.phys[1], 1u);
  a = Translate(m, 898);  // 900 is bad
  EXPECT_EQ(a.phys[0], 900u + 1);
  Placed past = Translate(m, 1023);
  EXPECT_EQ(past.error.code, 40u);
  EXPECT_EQ(past.error.file, kFile);
}

}  // namespace
}  // namespace bbmtest
