// The scheme base: bad-block lists and their checks, the summary lines, page
// data from the image window, and the shared helpers.
#include <cstring>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "frame/LM_Phapi.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

std::vector<std::pair<u16, u32>> Range(u16 mask, u32 first, u32 count) {
  std::vector<std::pair<u16, u32>> v;
  for (u32 b = first; b < first + count; ++b) v.push_back({mask, b});
  return v;
}

TEST_F(BbmTest, ListsHoldOneEntryMoreThanAllowedAndTheCheckCutsThem) {
  BadBlockMgr* m = Make(0x1);
  Report(m, Range(0x1, 10, 21));
  EXPECT_EQ(m->m_num_listed[0], 21u);
  EXPECT_EQ(m->m_num_found[0], 21u);
  EXPECT_EQ(m->m_num_listed[1], 0u);

  EXPECT_EQ(m->BadBlocksReadNotify(), 0);
  EXPECT_EQ(EventLog().back(), "To many bad blocks on Skt4, need:22 blocks");
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 6);
  EXPECT_EQ(Fails()[0].mask, 0x01);
  EXPECT_EQ(Fails()[0].addr, 0u);
  EXPECT_EQ(Fails()[0].value, 1);
  EXPECT_EQ(m->m_num_listed[0], 20u);

  // Exactly the allowed number passes.
  Report(m, Range(0x2, 10, 20));
  EXPECT_EQ(m->BadBlocksReadNotify(), 0);
  EXPECT_EQ(Fails().size(), 1u);
}

TEST_F(BbmTest, FailingTheLastSocketEndsTheJob) {
  Config().job_sockets = 0x1;
  SetActive(0x1);
  BadBlockMgr* m = Make(0x1);
  Report(m, {{0x1, 0}});
  EXPECT_EQ(m->BadBlocksReadNotify(), 1);
  EXPECT_EQ(EventLog().back(), "Block 0 is bad on Skt4");
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x01);
}

TEST_F(BbmTest, RequiredGoodAreaIsChecked) {
  Set("Required good block area: Start block", 100);
  Set("Required good block area: Number of blocks", 10);
  BadBlockMgr* m = Make(0x1);
  Report(m, {{0x2, 99}, {0x6, 105}, {0x8, 110}});
  m->BadBlocksReadNotify();
  std::vector<std::string> log = EventLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Bad block in Required good block area on Skt3");
  EXPECT_EQ(log[log.size() - 1], "Bad block in Required good block area on Skt2");
  ASSERT_EQ(Fails().size(), 2u);
  EXPECT_EQ(Fails()[0].mask, 0x2);
  EXPECT_EQ(Fails()[1].mask, 0x4);
}

TEST_F(BbmTest, RequiredGoodAreaPastTheDeviceIsRefused) {
  const u32 cases[][2] = {{1000, 25}, {0xFFFFFFFF, 2}};
  for (const auto& c : cases) {
    Set("Required good block area: Start block", c[0]);
    Set("Required good block area: Number of blocks", c[1]);
    BadBlockMgr::BB_SCHEME_PARAMS p = Params();
    BadBlockMgr* m = BBMgr_Skip::Construct(&p);
    Raised r = Catch([&] { m->Initialize(); });
    EXPECT_EQ(r.code, 553u) << c[0];
    EXPECT_EQ(r.text, "NeededGoodBlock area exceeds device size.");
    m->DeleteObj();
  }
  // The area may end exactly at the device's end.
  Set("Required good block area: Start block", 1000);
  Set("Required good block area: Number of blocks", 24);
  Make(0x1);
}

TEST_F(BbmTest, ListsNeedInitialize) {
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  BadBlockMgr* m = BBMgr_Skip::Construct(&p);
  m_live.push_back(m);
  Raised r = Catch([&] { m->NewDevicesNotify(); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "not intialized");
  r = Catch([&] { m->ReportBadBlock(1, 5); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "not intialized");
}

TEST_F(BbmTest, InitializeLogsTheSpareAreaSettingAndRegistersTheScheme) {
  Set("Spare area", 3);
  BadBlockMgr* m = Make(0x1);
  EXPECT_EQ(EventLog().back(), "Spare Area settings = ecc linux");
  EXPECT_TRUE(sim::DebugContains("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n"));
  EXPECT_EQ(LM_Phapi::m_BBMgr_p, m);
  EXPECT_EQ(m->m_prog_spare, 1u);
  EXPECT_EQ(m->NumWordsProgPerPageGet(0, 0), kMain + kSpare);
  EXPECT_EQ(m->NumWordsReadPerPageGet(0, 0), kMain + kSpare);
  Set("Spare area", 9);  // restarts the host
  Make(0x1);
  EXPECT_EQ(EventLog().back(), "Spare Area settings = unkonw option");
}

TEST_F(BbmTest, SummaryShowsEverySocket) {
  BadBlockMgr* m = Make(0x1);
  Report(m, {{0x4, 5}, {0x4, 17}});
  m->PostBadBlockInfo();
  EXPECT_EQ(EventLog(), (std::vector<std::string>{
                            "Bad blocking scheme = Skip Bad Blocks", "Skt4 bad blocks= < 0>",
                            "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 2> 5, 17,",
                            "Skt1 bad blocks= < 0>"}));
  SetActive(0xB);
  m->PostBadBlockInfo();
  EXPECT_EQ(EventLog()[7], "Skt2 bad blocks= <disabled>  5, 17,");
}

TEST_F(BbmTest, LongSummaryIsPostedInCommaEndedPieces) {
  BadBlockMgr* m = Make(0x1);
  Report(m, Range(0x1, 10, 25));
  size_t before = EventLog().size();
  m->PostBadBlockInfo();
  std::vector<std::string> log = EventLog();
  std::string whole;
  size_t n = 0;
  for (size_t i = before; i < log.size() && log[i].compare(0, 4, "Skt3") != 0; ++i, ++n) {
    EXPECT_LE(log[i].size(), 85u);
    whole += log[i];
    if (i + 1 < log.size() && log[i + 1].compare(0, 4, "Skt3") != 0) {
      EXPECT_EQ(log[i].back(), ',');
    }
  }
  EXPECT_GE(n, 2u);
  std::string expect = "Skt4 bad blocks= <25> found(only 21 listed)";
  for (u32 b = 10; b <= 30; ++b) expect += " " + std::to_string(b) + ",";
  EXPECT_EQ(whole, expect);
}

TEST_F(BbmTest, SummaryOfLongBlockNumbersStopsAtTheBufferEnd) {
  BadBlockMgr* m = Make(0x1);
  Report(m, Range(0x1, 2000000000u, 21));  // 12 characters each
  Raised r = Catch([&] { m->PostBadBlockInfo(); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "assert failed: strlen(msg)+6 < buf_len");
}

TEST_F(BbmTest, MgrLogMsgCutsAtCommasOrAt85) {
  BadBlockMgr* m = Make(0x0);
  size_t before = EventLog().size();
  std::string numbers;
  for (int i = 1000; numbers.size() < 200; ++i) numbers += " " + std::to_string(i) + ",";
  numbers.resize(200);
  std::vector<char> buf(numbers.begin(), numbers.end());
  buf.push_back('\0');
  m->MgrLogMsg(buf.data(), (int)buf.size());
  std::vector<std::string> log = EventLog();
  log.erase(log.begin(), log.begin() + before);
  ASSERT_GE(log.size(), 3u);
  std::string whole;
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_LE(log[i].size(), 85u);
    if (i + 1 < log.size()) {
      EXPECT_EQ(log[i].back(), ',');
    }
    whole += log[i];
  }
  EXPECT_EQ(whole, numbers);

  before = EventLog().size();
  std::vector<char> plain(200, 'x');
  plain.push_back('\0');
  m->MgrLogMsg(plain.data(), (int)plain.size());
  log = EventLog();
  log.erase(log.begin(), log.begin() + before);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].size(), 85u);
  EXPECT_EQ(log[1].size(), 85u);
  EXPECT_EQ(log[2].size(), 30u);
}

// Windows onto the image for PageDataGet.
class PageDataTest : public BbmTest {
 protected:
  // A window of blocks [first, first + count), at its image offset.
  ImagePageInfo Window(u32 first, u32 count) {
    m_win.assign((size_t)count * kBlockBytes, 0);
    ImagePageInfo w{};
    w.beg_data_p = m_win.data();
    w.end_data_p = m_win.data() + m_win.size() - 1;
    u64 off = (u64)first * kBlockBytes;
    w.beg_offset_lo = (u32)off;
    w.beg_offset_hi = (u32)(off >> 32);
    w.beg_offset64 = ~(u64)0;
    w.first_sector = first;
    w.num_sectors = count;
    return w;
  }
  std::vector<u8> m_win;
};

TEST_F(PageDataTest, PointsIntoTheWindowAndRefusesPagesOutsideIt) {
  BadBlockMgr* m = Make(0x0);
  ImagePageInfo w = Window(10, 2);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  u8* data[4] = {};
  m->PageDataGet(11, kPages - 1, mode, data, w);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  for (u8* d : data) EXPECT_EQ(d, m_win.data() + m_win.size() - kPageBytes);
  u8* dst = nullptr;
  m->PageDataGetRead(10, 0, dst, w);
  EXPECT_EQ(dst, m_win.data());

  // One page on (a page number equal to the page count passes the page test
  // and is refused by the window).
  Raised r = Catch([&] { m->PageDataGet(11, kPages, mode, data, w); });
  EXPECT_EQ(r.code, 40u);
  EXPECT_FALSE(r.text.size());
  // One byte short of the last page.
  w.end_data_p--;
  r = Catch([&] { m->PageDataGet(11, kPages - 1, mode, data, w); });
  EXPECT_EQ(r.code, 40u);
  // Before the window.
  r = Catch([&] { m->PageDataGet(9, kPages - 1, mode, data, w); });
  EXPECT_EQ(r.code, 40u);
  // Past the image.
  w = Window(1023, 1);
  r = Catch([&] { m->PageDataGet(1024, 0, mode, data, w); });
  EXPECT_EQ(r.code, 40u);
  r = Catch([&] { m->PageDataGet(1, kPages + 1, mode, data, w); });
  EXPECT_EQ(r.code, 40u);
}

TEST_F(PageDataTest, Uses64BitWindowOffsetWhenGiven) {
  BadBlockMgr* m = Make(0x0);
  ImagePageInfo w = Window(600, 1);
  w.beg_offset_lo = 0;  // ignored: the 64-bit offset is given
  w.beg_offset64 = (u64)600 * kBlockBytes;
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  m->PageDataGet(600, 3, mode, data, w);
  EXPECT_EQ(data[2], m_win.data() + 3 * kPageBytes);
}

TEST_F(BbmTest, SwapEndianChangesEachUnit) {
  BadBlockMgr* m = Make(0x0);
  u8 src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  u8 dst[8] = {};
  m->BBMgr_SwapEndian(src, 8, dst, 16);
  EXPECT_EQ(std::vector<u8>(dst, dst + 8), (std::vector<u8>{2, 1, 4, 3, 6, 5, 8, 7}));
  m->BBMgr_SwapEndian(src, 8, nullptr, 32);
  EXPECT_EQ(std::vector<u8>(src, src + 8), (std::vector<u8>{4, 3, 2, 1, 8, 7, 6, 5}));
  m->BBMgr_SwapEndian(src, 8, dst, 8);
  EXPECT_EQ(memcmp(src, dst, 8), 0);
  m->BBMgr_SwapEndian(src, 8, src, 8);  // in place: nothing moves

  const struct {
    u8* src;
    u32 n;
    u8 width;
    const char* text;
  } bad[] = {{src, 7, 16, "wrong parameters A\n"},
             {src, 6, 32, "wrong parameters A\n"},
             {src, 8, 12, "wrong parameters 2\n"},
             {nullptr, 8, 16, "wrong parameters 1\n"}};
  for (const auto& b : bad) {
    Raised r = Catch([&] { m->BBMgr_SwapEndian(b.src, b.n, dst, b.width); });
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, b.text);
  }
}

// The source is the table walk's 16-bit values in the host's byte order; the
// bytes out are the same on every build.
TEST_F(BbmTest, FlexmemcpyTakesTheLowByteOfEachUnit) {
  BadBlockMgr* m = Make(0x0);
  const u16 words[4] = {0xA001, 0xA102, 0xA203, 0xA304};
  u8 src[8] = {};
  memcpy(src, words, sizeof words);
  u8 dst[8] = {};
  m->BBTable_Flexmemcpy(dst, src, 4, 8);
  EXPECT_EQ(std::vector<u8>(dst, dst + 4), (std::vector<u8>{1, 2, 3, 4}));
  m->BBTable_Flexmemcpy(dst, src, 4, 16);
  EXPECT_EQ(std::vector<u8>(dst, dst + 8),
            (std::vector<u8>{0xA0, 0x01, 0xA1, 0x02, 0xA2, 0x03, 0xA3, 0x04}));
  Raised r = Catch([&] { m->BBTable_Flexmemcpy(dst, src, 4, 12); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "BBTable_Flexmemcpy Error\n");
}

struct SizeCase {
  u32 dev_avail, die_avail_start, die_avail_end, die_data_start, die_data_end, max;
  const char* text;  // null: passes
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << "avail " << c.dev_avail << " max " << c.max;
}

class SizeCheckTest : public BbmTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeCheckTest, RaisesWithTheNumbers) {
  const SizeCase& c = GetParam();
  Config().image.assign(5000, 0x11);
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  p.dev_avail_size = c.dev_avail;
  p.die_avail_start = c.die_avail_start;
  p.die_avail_end = c.die_avail_end;
  p.die_data_start = c.die_data_start;
  p.die_data_end = c.die_data_end;
  BadBlockMgr* m = BBMgr_Skip::Construct(&p);
  m_live.push_back(m);
  Raised r = Catch([&] { m->UserDataSizeCheck(c.max); });
  if (c.text == nullptr) {
    EXPECT_FALSE(r.raised) << r.text;
  } else {
    EXPECT_EQ(r.code, 41u);
    EXPECT_EQ(r.text, c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeCheckTest,
    ::testing::Values(
        SizeCase{0, 0, 0, 0, 0, 5000, nullptr},
        SizeCase{0, 0, 0, 0, 0, 4999,
                 "User data image size exceeds maximum available size (5000 bytes provided, "
                 "4999 bytes max)"},
        SizeCase{4000, 0, 4000, 0, 3000, 9000,
                 "Whole user data image size exceeds whole maximum available size on the devic "
                 "(5000 bytes provided, 4000 bytes max)"},
        SizeCase{8000, 100, 3100, 0, 3500, 9000,
                 "User data image size for the Die exceeds maximum available size on the Die "
                 "(3500 bytes provided, 3000 bytes max)"},
        SizeCase{8000, 100, 3100, 0, 2000, 2500,
                 "User data image size exceeds maximum available size on the Die for the "
                 "requirement of the BadBlockScheme (3000 bytes provided, 2500 bytes max)"},
        SizeCase{8000, 100, 3100, 0, 2000, 3000, nullptr}));

TEST_F(BbmTest, RequiredSettingIsRaisedWithTheCallersLine) {
  Set("Some setting", 9);
  BadBlockMgr* m = Make(0x0);
  u32 v = 7;
  m->SFValueGetPrivate("Some setting", &v, 1, "x");
  EXPECT_EQ(v, 9u);
  Raised r = Catch([&] { m->SFValueGetPrivate("Other setting", &v, 1234, "Caller.cpp"); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.line, 1234);
  EXPECT_EQ(r.file, "Caller.cpp");
  EXPECT_EQ(r.text, "Missing parameter: Other setting");
}

TEST_F(BbmTest, BadBlockTableCopiesTheSocketsList) {
  BadBlockMgr* m = Make(0x1);
  Report(m, {{0x2, 5}, {0x3, 9}});
  u32* t = nullptr;
  EXPECT_EQ(m->GetBadBlockTable(1, &t), 2u);
  ASSERT_EQ(t, m->m_bad_table_p);
  EXPECT_EQ(t[0], 5u);
  EXPECT_EQ(t[1], 9u);
  EXPECT_EQ(m->GetBadBlockTable(0, &t), 1u);
  EXPECT_EQ(t[0], 9u);
  EXPECT_EQ(t[1], 0u);
  Raised r = Catch([&] { m->GetBadBlockTable(0, nullptr); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "assert failed: pBBTable != NULL");
  r = Catch([&] { m->GetBadBlockTable(4, &t); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "assert failed: nDUT < MAX_SOCKET_NUM");
  EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
  EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
}

TEST_F(BbmTest, DefaultsOfTheBase) {
  BadBlockMgr* m = Make(0x1);
  u32 phys[4] = {};
  EXPECT_EQ(m->GetBlocksToMarkBad(nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(m->GetPreProgBlock(0, phys), 0xFFFFFFFFu);
  EXPECT_EQ(m->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
  EXPECT_EQ(m->ErrorBitsAllowedPerSector(3), 0xFFFFFFFFu);
  EXPECT_EQ(m->TotallyErrorBitsAllowedInBlock(3), 0xFFFFFFFFu);
  EXPECT_FALSE(m->HasSpecialBBmark());
  EXPECT_EQ(m->GetSpecialBBmark(), nullptr);
}

}  // namespace
}  // namespace bbmtest
