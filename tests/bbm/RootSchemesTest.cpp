// The root schemes None, None_IgnoreBB and Skip: translation, counts, the
// dropped blocks of None_IgnoreBB, the mark offset, and their destruction.
#include <string>
#include <vector>

#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_None_IgnoreBB.h"
#include "bbm/BBMgr_Skip.h"
#include "frame/LM_Phapi.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// Each scheme object lives in the LM_Phapi pool (on both builds).
static_assert(sizeof(BBMgr_None) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Skip) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_None_IgnoreBB) <= LM_Phapi::kPsHeapSize, "pool");

struct SkipCase {
  std::vector<u32> bad;  // on every socket
  u32 start;
  u32 logical;
  u32 phys;
};

void PrintTo(const SkipCase& c, std::ostream* os) {
  *os << "logical " << c.logical << " start " << c.start << " bad";
  for (u32 b : c.bad) *os << " " << b;
}

class SkipTest : public BbmTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipTest, MapsPastTheListedBadBlocks) {
  const SkipCase& c = GetParam();
  BBMgr_Skip* m = static_cast<BBMgr_Skip*>(Make(0x1));
  std::vector<std::pair<u16, u32>> bad;
  for (u32 b : c.bad) bad.push_back({0xF, b});
  Report(m, bad);
  u32 phys[4] = {};
  m->BlockNumTranslate(c.logical, phys, c.start);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], c.phys) << "socket " << s;
  u32 base[4] = {};
  m->BlockNumTranslate_Skip(c.logical, base, c.start);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(base[s], c.phys) << "socket " << s;
  if (c.start == 0) {
    u32 two[4] = {};
    m->BlockNumTranslate(c.logical, two);
    EXPECT_EQ(two[0], c.phys);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SkipTest,
    ::testing::Values(SkipCase{{}, 0, 0, 0}, SkipCase{{}, 0, 1000, 1000},
                      SkipCase{{2, 3, 7}, 0, 0, 0}, SkipCase{{2, 3, 7}, 0, 1, 1},
                      SkipCase{{2, 3, 7}, 0, 2, 4}, SkipCase{{2, 3, 7}, 0, 3, 5},
                      SkipCase{{2, 3, 7}, 0, 5, 8}, SkipCase{{7, 3, 2}, 0, 5, 8},
                      SkipCase{{5, 11, 12}, 10, 11, 13}, SkipCase{{5, 11, 12}, 0, 11, 14},
                      SkipCase{{12, 13}, 0, 11, 11}, SkipCase{{5, 11, 12}, 10, 4, 4}));

TEST_F(BbmTest, SkipTranslatesEachSocketWithItsOwnList) {
  BBMgr_Skip* m = static_cast<BBMgr_Skip*>(Make(0x1));
  Report(m, {{0x1, 3}, {0x4, 0}, {0x4, 1}, {0x8, 9}});
  u32 phys[4] = {};
  m->BlockNumTranslate(3, phys);
  EXPECT_EQ(phys[0], 4u);
  EXPECT_EQ(phys[1], 3u);
  EXPECT_EQ(phys[2], 5u);
  EXPECT_EQ(phys[3], 3u);
}

TEST_F(BbmTest, SkipPastTheDeviceRaisesOnEverySocketTheBaseOnlyOnActiveOnes) {
  SetActive(0xE);  // socket 0 out of the job
  BBMgr_Skip* m = static_cast<BBMgr_Skip*>(Make(0x1));
  Report(m, {{0x1, 1020}, {0x1, 1021}});
  u32 phys[4] = {};
  m->BlockNumTranslate_Skip(1022, phys, 0);
  EXPECT_EQ(phys[0], 1024u);
  EXPECT_EQ(phys[1], 1022u);
  Raised r = Catch([&] { m->BlockNumTranslate(1022, phys, 0); });
  EXPECT_EQ(r.code, 40u);
  EXPECT_TRUE(r.text.empty());
  EXPECT_EQ(r.file, "..\\BBMgr_Skip");
  SetActive(0xF);
  r = Catch([&] { m->BlockNumTranslate_Skip(1022, phys, 0); });
  EXPECT_EQ(r.code, 40u);
  EXPECT_EQ(r.file, "BadBlockMgr");
  r = Catch([&] { m->BlockNumTranslate_Skip(1024, phys, 0); });
  EXPECT_EQ(r.code, 40u);
}

struct CountCase {
  u32 id;
  u32 img;
  u32 prog, read;
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << "id 0x" << std::hex << c.id << std::dec << " image " << c.img;
}

class CountTest : public BbmTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, WalksTheRightNumberOfBlocks) {
  const CountCase& c = GetParam();
  BadBlockMgr* m = Make(c.id, c.img);
  EXPECT_EQ(m->NumBlocksProgGet(), c.prog);
  EXPECT_EQ(m->NumBlocksReadGet(), c.read);
}

INSTANTIATE_TEST_SUITE_P(Schemes, CountTest,
                         ::testing::Values(CountCase{0x1, 1024, 1004, 1004},
                                           CountCase{0x1, 500, 500, 500},
                                           CountCase{0x0, 1024, 1024, 1024},
                                           CountCase{0x0, 1500, 1024, 1500},
                                           CountCase{0x111, 1500, 1024, 1500},
                                           CountCase{0x111, 300, 300, 300}));

TEST_F(BbmTest, NoneMapsBlockForBlockAndFailsNoSocket) {
  BadBlockMgr* m = Make(0x0);
  Report(m, {{0xF, 0}, {0x1, 7}});
  EXPECT_EQ(m->BadBlocksReadNotify(), 0);
  EXPECT_TRUE(Fails().empty());
  u32 phys[4] = {};
  m->BlockNumTranslate(7, phys);
  for (u32 p : phys) EXPECT_EQ(p, 7u);
}

class IgnoreBBTest : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    m = static_cast<BBMgr_None_IgnoreBB*>(Make(0x111));
    m_img.assign(kBlockBytes * 8, 0x5A);
    w = {};
    w.beg_data_p = m_img.data();
    w.end_data_p = m_img.data() + m_img.size() - 1;
    w.beg_offset64 = ~(u64)0;
    w.num_sectors = 8;
  }
  BBMgr_None_IgnoreBB* m = nullptr;
  std::vector<u8> m_img;
  ImagePageInfo w;
};

TEST_F(IgnoreBBTest, DropsABadBlockOnItsSocketOnly) {
  Report(m, {{0x4, 5}, {0xF, 0}});
  EXPECT_EQ(m->BadBlocksReadNotify(), 0);
  EXPECT_TRUE(Fails().empty());
  sim::ClearDebugLines();
  for (u32 page = 0; page < kPages; ++page) {
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    m->PageDataGet(5, page, mode, data, w);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET) << page;
    EXPECT_EQ(data[2], nullptr);
    u8* expect = m_img.data() + (5 * kPages + page) * kPageBytes;
    EXPECT_EQ(data[0], expect);
    EXPECT_EQ(data[1], expect);
    EXPECT_EQ(data[3], expect);
  }
  EXPECT_EQ(sim::DebugLines(), std::vector<std::string>{"   Drop Block 5, Skt 2\n"});

  // Block 0 goes onto every socket, bad or not.
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  m->PageDataGet(0, 0, mode, data, w);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  for (u8* d : data) EXPECT_EQ(d, m_img.data());

  u32 phys[4] = {};
  m->BlockNumTranslate(5, phys);
  EXPECT_EQ(phys[0], 5u);
  EXPECT_EQ(phys[2], 0u);
  m->BlockNumTranslate(6, phys);
  EXPECT_EQ(phys[2], 6u);
}

TEST_F(IgnoreBBTest, MapsFollowEachScan) {
  Report(m, {{0x2, 3}});
  m->BadBlocksReadNotify();
  Report(m, {{0x2, 4}});
  m->BadBlocksReadNotify();
  EXPECT_EQ(m->m_block_map_p[1][3], 3u);
  EXPECT_EQ(m->m_block_map_p[1][4], 0u);
}

TEST_F(BbmTest, IgnoreBBWithoutMemoryForItsMapsStops) {
  Config().alloc_fail_at = 2;  // the second map is refused
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  BadBlockMgr* m = BBMgr_None_IgnoreBB::Construct(&p);
  m_live.push_back(m);
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "No enough memory for block map");
}

struct MarkCase {
  bool present;
  u32 value;
  u32 main_words;
  u32 offset;   // GetBadBlockMarkOffset
  bool raises;
};

void PrintTo(const MarkCase& c, std::ostream* os) {
  *os << (c.present ? std::to_string(c.value) : "absent") << " on " << c.main_words << " words";
}

class MarkOffsetTest : public BbmTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkOffsetTest, SettingMovesTheMarkOnlyOnA2048WordPage) {
  const MarkCase& c = GetParam();
  if (c.present) Set("Bad Block Marker Offset", c.value);
  for (u32 id : {0x0u, 0x111u}) {
    Set("Bad block handling type", id);
    BadBlockMgr::BB_SCHEME_PARAMS p = Params();
    p.mainarea_sz = c.main_words;
    void* before = LM_Phapi::AlignedBufGet(8);
    LM_Phapi::AlignedBufFree(before);
    BadBlockMgr* m = nullptr;
    Raised r = Catch([&] { m = BadBlockMgr::Construct(&p, nullptr); });
    if (c.raises) {
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, "Invalid setting for \"BB Marker Offset\"");
      EXPECT_EQ(PoolLive(), 0);
      void* after = LM_Phapi::AlignedBufGet(8);
      EXPECT_EQ(after, before);
      LM_Phapi::AlignedBufFree(after);
    } else {
      ASSERT_NE(m, nullptr) << r.text;
      EXPECT_EQ(m->GetBadBlockMarkOffset(), c.offset);
      m->DeleteObj();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Values, MarkOffsetTest,
                         ::testing::Values(MarkCase{false, 0, 2048, 0, false},
                                           MarkCase{true, 0, 2048, 0, false},
                                           MarkCase{true, 2, 2048, 0, false},
                                           MarkCase{true, 1, 2048, 48, false},
                                           MarkCase{true, 2, 512, 0, false},
                                           MarkCase{true, 1, 512, 0, true}));

struct DtorCase {
  u32 id;
  const char* line;
};

void PrintTo(const DtorCase& c, std::ostream* os) { *os << "id 0x" << std::hex << c.id; }

class DeleteTest : public BbmTest, public ::testing::WithParamInterface<DtorCase> {};

TEST_P(DeleteTest, EmptiesThePoolAndTracesBothDestructors) {
  Set("Bad block handling type", GetParam().id);
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  BadBlockMgr* m = BadBlockMgr::Construct(&p, nullptr);
  m->Initialize();
  Report(m, {{0x3, 8}});
  m->BadBlocksReadNotify();
  sim::ClearDebugLines();
  m->DeleteObj();
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(sim::DebugLines(),
            (std::vector<std::string>{GetParam().line, "BadBlockMgr: dtor\n"}));
  host().EndJob();  // a leak would be a checker violation
  EXPECT_TRUE(host().Leaks().empty());
}

INSTANTIATE_TEST_SUITE_P(Schemes, DeleteTest,
                         ::testing::Values(DtorCase{0x0, "BBMgr_None: dtor\n"},
                                           DtorCase{0x1, "BBMgr_Skip: dtor\n"},
                                           DtorCase{0x111, "BBMgr_None: dtor\n"}));

}  // namespace
}  // namespace bbmtest
