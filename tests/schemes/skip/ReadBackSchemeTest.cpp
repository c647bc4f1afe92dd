// The read-back scheme (0x8C) on the scheme rig: the read window settings
// and their clamps, the Initialize lines, the special mark table, the page
// pointers into a hand-built window, the bad blocks it leaves out, and what
// it leaves behind after DeleteObj, also after a refused Initialize.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_ReadBack.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_ReadBack) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kReadBack = 0x8C;
const char* const kFileName = "..\\BBMgr_ReadBack";
const char* const kReadBad = "BBM RB: Read Bad Blocks";
const char* const kMove = "BBM RB: Move Read Blocks";
const char* const kFrom = "BBM RB: Read Chip Blocks From";
const char* const kTotal = "BBM RB: Total Read Blocks";
const char* const kStyle = "BBM RB: BB Mark Style";
const char* const kLocation = "BBM RB: BB Mark Location";

std::string OnlyLine(int first, int last) {
  return "Only blocks #" + std::to_string(first) + "th ~ #" + std::to_string(last) +
         "th of the chip will be read and other location of the image file is meaningless\n";
}

class ReadBackTest : public BbmTest {
 protected:
  BBMgr_ReadBack* MakeRb(u32 img_blocks = kBlocks) {
    return static_cast<BBMgr_ReadBack*>(Make(kReadBack, img_blocks));
  }
  static u8* Read(BadBlockMgr* m, Window& w, u32 blk, u32 page) {
    static u8 untouched;
    u8* dst = &untouched;
    m->PageDataGetRead(blk, page, dst, w.impi);
    return dst;
  }
  // The event log from the scheme's first line on (the registry posts the
  // scheme's name before).
  std::vector<std::string> SchemeLog() {
    const std::vector<std::string> log = EventLog();
    return std::vector<std::string>(
        std::find(log.begin(), log.end(), std::string("BBMgr_ReadBack::Initialize()\n")), log.end());
  }
  bool Logged(const std::string& line) {
    for (const std::string& l : EventLog())
      if (l == line) return true;
    return false;
  }
};

// ---- the window settings ----

struct WindowCase {
  const char* name;
  std::map<std::string, u32> settings;
  u32 img_blocks;
  u32 from, total, count;  // m_from, m_total, NumBlocksReadGet
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class ReadBackWindow : public ReadBackTest, public ::testing::WithParamInterface<WindowCase> {};

// The window, the read range, the translation of its first and last blocks
// (never past the device) and the line that tells the user.
TEST_P(ReadBackWindow, ClampsAndTranslates) {
  const WindowCase& c = GetParam();
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  BBMgr_ReadBack* m = MakeRb(c.img_blocks);
  EXPECT_EQ(m->m_from, c.from);
  EXPECT_EQ(m->m_total, c.total);
  EXPECT_EQ(m->NumBlocksReadGet(), c.count);
  EXPECT_EQ(m->NumBlocksProgGet(), c.count);
  EXPECT_TRUE(Logged(OnlyLine((int)c.from, (int)(c.from + c.total - 1))));
  const u32 shift = m->m_move ? c.from : 0;
  for (u32 l : {0u, c.count - 1}) {
    Placed p = Translate(m, l);
    ASSERT_FALSE(p.error.raised);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], l + shift) << l;
    EXPECT_LT(p.phys[0], kBlocks);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ReadBackWindow,
    ::testing::Values(
        WindowCase{"NoSettings", {}, 1024, 0, 1024, 1024},
        WindowCase{"InPlace", {{kFrom, 100}, {kTotal, 50}}, 1024, 100, 50, 1024},
        WindowCase{"InPlaceTooMany", {{kFrom, 100}, {kTotal, 2000}}, 1024, 100, 924, 1024},
        WindowCase{"InPlaceZero", {{kFrom, 100}, {kTotal, 0}}, 1024, 100, 924, 1024},
        WindowCase{"InPlaceWrappingCount", {{kFrom, 100}, {kTotal, 0xFFFFFFFFu}}, 1024, 100, 924, 1024},
        WindowCase{"InPlaceNoTotal", {{kFrom, 100}}, 1024, 100, 1024, 1024},
        WindowCase{"InPlaceFromPastTheImage", {{kFrom, 600}, {kTotal, 10}}, 500, 0, 10, 500},
        WindowCase{"Moved", {{kMove, 1}, {kFrom, 100}, {kTotal, 50}}, 1024, 100, 50, 50},
        WindowCase{"MovedNoTotalEndsAtTheDevice", {{kMove, 1}, {kFrom, 100}}, 1024, 100, 924, 924},
        WindowCase{"MovedPastTheDevice", {{kMove, 1}, {kFrom, 1000}, {kTotal, 50}}, 1024, 1000, 24, 24},
        WindowCase{"MovedFromPastTheDevice", {{kMove, 1}, {kFrom, 1024}, {kTotal, 50}}, 1024, 0, 50, 50},
        WindowCase{"MovedAtMostTheImage", {{kMove, 1}, {kFrom, 100}, {kTotal, 600}}, 500, 100, 500, 500},
        WindowCase{"MovedNoTotalAtMostTheImage", {{kMove, 1}, {kFrom, 100}}, 500, 100, 500, 500},
        WindowCase{"MovedFromBeyondTheImage", {{kMove, 1}, {kFrom, 700}}, 500, 700, 324, 324}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// ---- the Initialize lines ----

// Every line of Initialize, in order, for a moved window that reads bad
// blocks: the opening lines, the mark table's line, the summary.
TEST_F(ReadBackTest, InitializeLinesInOrder) {
  Config().settings[kReadBad] = 1;
  Config().settings[kMove] = 1;
  Config().settings[kFrom] = 100;
  Config().settings[kTotal] = 50;
  Config().settings[kStyle] = 3;
  Config().settings[kLocation] = 10;
  MakeRb();
  const std::vector<std::string> want = {
      "BBMgr_ReadBack::Initialize()\n",
      "\n" + std::string(58, '!') + "\n",
      "This BBM can only be used for 'Load Master' or 'Read Job'\n",
      "If you machine get dead while read or verify, Please ask Tarnwell Algo Engineer\n",
      "wether the algo had handled the NULL return of data_p of PageDataGet() and "
      "PageDataGetRead() properly\n",
      "\nAnd, it's prefered to close the 'partial download' feature\n",
      std::string(50, '!') + "\n\n",
      "BB mark located at #10th of spare area, style is 0x3\n",
      "\nAccording the default settings and/or the special feature settings, \n",
      "This BBM will work as below information: \n",
      "As enabled to read the bad block, Please pay attention to the below settings:\n",
      "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n",
      "___2nd, Verify may have errors because of the error-bits;\n\n",
      OnlyLine(100, 149),
      "#100th ~ #149th blocks of the chip will located from 0th ~ #49th blocks of the image "
      "file.\n",
      "\nPlease Note that this BBM may automatically adjust some parameters if you settings had "
      "been over range!\n"};
  EXPECT_EQ(SchemeLog(), want);
}

// In place, bad blocks left out: no bad-block lines, the same-location line.
TEST_F(ReadBackTest, InPlaceSummaryLines) {
  Config().settings[kFrom] = 100;
  Config().settings[kTotal] = 50;
  MakeRb();
  const std::vector<std::string> log = SchemeLog();
  ASSERT_EQ(log.size(), 7u + 5u);
  EXPECT_EQ(log[7], "\nAccording the default settings and/or the special feature settings, \n");
  EXPECT_EQ(log[9], OnlyLine(100, 149));
  EXPECT_EQ(log[10],
            "#100th ~ #149th blocks of the chip will located at the same location of the image "
            "file.\n");
}

// ---- the mark table ----

struct TableCase {
  const char* name;
  u32 style, location;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class ReadBackTable : public ReadBackTest, public ::testing::WithParamInterface<TableCase> {};

// spare words + 1 codes: skip up to the location, the style there, then the
// end code; the host block is 2 x spare words + 20 bytes.
TEST_P(ReadBackTable, OneComparedWord) {
  const TableCase& c = GetParam();
  Config().settings[kStyle] = c.style;
  Config().settings[kLocation] = c.location;
  BBMgr_ReadBack* m = MakeRb();
  EXPECT_TRUE(m->HasSpecialBBmark());
  const u16* t = m->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  for (u32 i = 0; i <= kSpare; ++i)
    EXPECT_EQ(t[i], i < c.location ? 0 : i == c.location ? c.style : 15) << i;
  EXPECT_EQ(host().LiveBlocks(), 1u);
  EXPECT_EQ(host().LiveBytes(), 2u * kSpare + 20u);
  EXPECT_TRUE(Logged("BB mark located at #" + std::to_string(c.location) +
                     "th of spare area, style is 0x" + std::to_string(c.style) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, ReadBackTable,
    ::testing::Values(TableCase{"Style3At10", 3, 10}, TableCase{"Style5At0", 5, 0},
                      TableCase{"Style1AtTheLastWord", 1, 63}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

// Style 0 (or none) keeps the engine's own mark reading, whatever the
// location; no table, no host memory.
TEST_F(ReadBackTest, StyleZeroKeepsTheDefaultMark) {
  for (bool given : {false, true}) {
    if (given) Set(kStyle, 0);
    Set(kLocation, 10);
    BBMgr_ReadBack* m = MakeRb();
    EXPECT_FALSE(m->HasSpecialBBmark());
    EXPECT_EQ(m->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(host().LiveBlocks(), 0u);
  }
}

struct RefusalCase {
  const char* name;
  std::map<std::string, u32> settings;
  bool refuse_alloc;
  const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ReadBackRefusal : public ReadBackTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refused Initialize raises 553 in the scheme's name, never answers "has
// a table" without one, and DeleteObj leaves nothing in the host or pool.
TEST_P(ReadBackRefusal, RaisesAndDeleteLeavesNothing) {
  const RefusalCase& c = GetParam();
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  BadBlockMgr* m = Construct(kReadBack, Geometry());
  if (c.refuse_alloc) host().SetAllocFailure(host().AllocCalls() + 1, false);
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, kFileName);
  EXPECT_FALSE(m->HasSpecialBBmark() && m->GetSpecialBBmark() == nullptr);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(sim::DebugLines(),
            (std::vector<std::string>{"BBMgr_ReadBack: dtor\n", "BadBlockMgr: dtor\n"}));
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ReadBackRefusal,
    ::testing::Values(
        RefusalCase{"NoLocation", {{kStyle, 3}}, false, "'BBM RB: BB Mark Location' missed"},
        RefusalCase{"LocationPastTheSpare", {{kStyle, 3}, {kLocation, 64}}, false,
                    "'BBM RB: BB Mark Location' has bad value"},
        RefusalCase{"TableRefused", {{kStyle, 5}, {kLocation, 0}}, true,
                    "Allocation of BB mark table Failed."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// With a table, DeleteObj frees it.
TEST_F(ReadBackTest, DeleteObjFreesTheTable) {
  Config().settings[kStyle] = 3;
  Config().settings[kLocation] = 10;
  BadBlockMgr* m = MakeRb();
  EXPECT_EQ(host().LiveBlocks(), 1u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

// ---- page pointers ----

// The pointer is the page's place in the window; a page that starts before
// the window or ends past it raises 40 without text.
TEST_F(ReadBackTest, PagePointerLiesInTheWindow) {
  BBMgr_ReadBack* m = MakeRb();
  Window w(Geometry::ThisBuild(), 10, 3);
  EXPECT_EQ(Read(m, w, 10, 0), w.buf.data());
  EXPECT_EQ(Read(m, w, 11, 7), w.buf.data() + (64 + 7) * kPageBytes);
  EXPECT_EQ(Read(m, w, 12, 63), w.buf.data() + w.buf.size() - kPageBytes);
  for (auto bp : {std::pair<u32, u32>{9, 63}, {9, 0}, {0, 0}, {13, 0}}) {
    Raised r = Catch([&] { Read(m, w, bp.first, bp.second); });
    ASSERT_TRUE(r.raised) << bp.first << "/" << bp.second;
    EXPECT_EQ(r.code, 40u);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.file, kFileName);
  }
  // One byte short of the last page.
  w.impi.end_data_p -= 1;
  EXPECT_EQ(Catch([&] { Read(m, w, 12, 63); }).code, 40u);
  // The 64-bit offset wins over the two 32-bit words; all ones means "not
  // given" and the words count.
  Window hi(Geometry::ThisBuild(), 10, 1);
  hi.impi.beg_offset_lo = 0;
  EXPECT_EQ(Read(m, hi, 10, 0), hi.buf.data());
  hi.impi.beg_offset64 = ~(u64)0;
  EXPECT_EQ(Catch([&] { Read(m, hi, 10, 0); }).code, 40u);
}

// Not moving: only [from, from + total) delivers data; moving: image blocks
// below total. PageDataGet gives every socket the same pointer or none.
TEST_F(ReadBackTest, OnlyTheWindowDeliversData) {
  Config().settings[kFrom] = 100;
  Config().settings[kTotal] = 50;
  BBMgr_ReadBack* m = MakeRb();
  Window w(Geometry::ThisBuild(), 98, 54);
  sim::ClearDebugLines();
  EXPECT_EQ(Read(m, w, 99, 0), nullptr);
  EXPECT_EQ(Read(m, w, 99, 1), nullptr);
  EXPECT_NE(Read(m, w, 100, 0), nullptr);
  EXPECT_NE(Read(m, w, 149, 63), nullptr);
  EXPECT_EQ(Read(m, w, 150, 0), nullptr);
  EXPECT_EQ(sim::DebugLines(), (std::vector<std::string>{"PageDataGetRead Block #99 over range A\n",
                                                         "PageDataGetRead Block #150 over range A\n"}));
  for (u32 blk : {99u, 120u}) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
    m->PageDataGet(blk, 3, mode, data, w.impi);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    u8* want = blk == 99 ? nullptr : Read(m, w, blk, 3);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(data[s], want) << blk;
  }
}

TEST_F(ReadBackTest, MovedWindowStartsAtImageBlock0) {
  Config().settings[kMove] = 1;
  Config().settings[kFrom] = 100;
  Config().settings[kTotal] = 50;
  BBMgr_ReadBack* m = MakeRb();
  Window w(Geometry::ThisBuild(), 0, 51);
  sim::ClearDebugLines();
  EXPECT_EQ(Read(m, w, 0, 0), w.buf.data());
  EXPECT_NE(Read(m, w, 49, 63), nullptr);
  EXPECT_EQ(Read(m, w, 50, 0), nullptr);
  EXPECT_EQ(sim::DebugLines(), std::vector<std::string>{"PageDataGetRead Block #50 over range B\n"});
}

// A chip block listed bad on any socket delivers nothing on every socket
// (block 0 and a socket with more bad blocks than allowed included), unless
// bad blocks are read; no socket is ever refused.
TEST_F(ReadBackTest, BadBlocksAreLeftOutAndNoSocketIsRefused) {
  for (bool read_bad : {false, true}) {
    Set(kReadBad, read_bad ? 1 : 0);
    Set(kMove, 1);
    Set(kFrom, 100);
    Set(kTotal, 50);
    BBMgr_ReadBack* m = MakeRb();
    std::vector<u32> bad[4];
    bad[0] = {0};
    bad[2] = {120};
    for (u32 b = 200; b < 230; ++b) bad[3].push_back(b);
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    EXPECT_TRUE(Fails().empty());
    Window w(Geometry::ThisBuild(), 0, 50);
    sim::ClearDebugLines();
    EXPECT_EQ(Read(m, w, 20, 0) == nullptr, !read_bad);
    EXPECT_NE(Read(m, w, 19, 0), nullptr);
    EXPECT_NE(Read(m, w, 21, 0), nullptr);
    Placed p = Translate(m, 20);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], 120u);
    if (!read_bad) {
      EXPECT_EQ(sim::DebugLines(),
                (std::vector<std::string>{"PageDataGetRead Bad block at dut #2, block #120\n",
                                          "BlockNumTranslate Bad block at dut #2, block #20\n"}));
    } else {
      EXPECT_TRUE(sim::DebugLines().empty());
    }
  }
  // In place, from 0: block 0 bad on socket 0 is left out too.
  Set(kReadBad, 0);
  Set(kMove, 0);
  Set(kFrom, 0);
  BBMgr_ReadBack* m = MakeRb();
  std::vector<u32> bad[4] = {{0}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::ThisBuild(), 0, 1);
  EXPECT_EQ(Read(m, w, 0, 0), nullptr);
  EXPECT_TRUE(Fails().empty());
}

}  // namespace
}  // namespace bbmtest
