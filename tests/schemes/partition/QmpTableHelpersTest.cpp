// The QMP table pieces the counted (v2.1) tables build on, over a QMP
// scheme's own arrays on the scheme rig: the job map kept to the data ranges
// behind a data offset, the partition walk with that offset, and the 64-code
// mark table with its "BB Mark position".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "sim/Host.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

class QmpHelpersTest : public QmpTest {
 protected:
  // An initialised scheme on g whose table the test then sets itself.
  Body* Scheme(const Geometry& g = Geometry::Small()) {
    Partitions({{0, g.blocks - 1, g.blocks - 4}});
    Body* m = Mpf(nullptr, g);
    for (u32 i = 0; i < 16; ++i) m->m_dwPartitionStart[i] = kNone;
    return m;
  }
  static void Entry(Body* m, u32 i, u32 start, u32 end, u32 length) {
    m->m_dwPartitionStart[i] = start;
    m->m_dwPartitionEnd[i] = end;
    m->m_dwPartitionLength[i] = length;
    m->m_dwPartitionSize[i] = end - start + 1;
  }
  static qmp::QmpPartitionTable View(Body* m) {
    return qmp::QmpPartitionTable(*m, m->m_dwPartitionStart, m->m_dwPartitionEnd,
                                  m->m_dwPartitionLength, m->m_dwPartitionSize, "test file");
  }
};

TEST_F(QmpHelpersTest, KeepDataRangesBehindAnOffset) {
  Body* m = Scheme();
  for (u32 b = 0; b < 64; ++b) host().BlockSelect(BLOCK_MAP_PROGRAM, b, true);
  Entry(m, 0, 0, 9, 5);
  Entry(m, 1, kNone, kNone, 7);  // unused: keeps nothing, whatever its Length
  Entry(m, 2, 20, 29, 4);
  const size_t applies = host().Applies().size();
  View(m).KeepDataRanges(3);
  for (u32 b = 0; b < 64; ++b) {
    const bool kept = (b >= 3 && b <= 7) || (b >= 23 && b <= 26);
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), kept) << "block " << b;
  }
  EXPECT_EQ(host().Applies().size(), applies + 1);
  for (u32 b = 0; b < 64; ++b) EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_ERASE, b)) << b;
}

TEST_F(QmpHelpersTest, WalkWithAnOffsetMovesTheImageBlocksOnly) {
  Body* m = Scheme();
  m->NewDevicesNotify();
  for (u32 b : {12u, 13u}) m->ReportBadBlock(0x1, b);
  Entry(m, 0, 10, 19, 8);
  Entry(m, 1, 56, 63, 6);
  std::vector<u32> map(64, kNone);
  qmp::QmpPartitionTable t = View(m);
  t.Walk(0, 0, map.data(), 2);
  t.Walk(0, 1, map.data(), 4);
  std::vector<u32> want(64, kNone);
  const u32 first[] = {10, 11, 14, 15, 16, 17, 18, 19, 20, 21};
  for (u32 j = 0; j < 10; ++j) want[12 + j] = first[j];
  for (u32 j = 0; j < 4; ++j) want[60 + j] = 56 + j;  // stops at the device end
  EXPECT_EQ(map, want);
}

struct V21Case {
  const char* name;
  Geometry g;
  int position;  // -1: absent
  bool word_half;
  std::map<u32, u16> codes;
  bool refused;
};

TEST_F(QmpHelpersTest, CountedTableMarkPositions) {
  const u16 L = BBMARK_CODE_LOW_AND, W = BBMARK_CODE_WORD_AND;
  const Geometry small = Geometry::With(64, 32, 512, 16, 8, 4);
  const Geometry wide = Geometry::With(64, 64, 1024, 32, 16, 4);
  const std::vector<V21Case> cases = {
      {"8-bit 2048, absent", Geometry::Small(), -1, true, {{0, L}}, false},
      {"8-bit 512, absent", small, -1, true, {{5, L}}, false},
      {"8-bit 512, both checked", small, 9, true, {{5, L}, {9, L}}, false},
      {"8-bit, 62", Geometry::Small(), 62, true, {{0, L}, {62, L}}, false},
      {"8-bit, 63", Geometry::Small(), 63, true, {}, true},
      {"16-bit halves, 125", wide, 125, true, {{0, W}, {62, W}}, false},
      {"16-bit halves, 126", wide, 126, true, {}, true},
      {"16-bit words, 62", wide, 62, false, {{0, W}, {62, W}}, false},
      {"16-bit words, 63", wide, 63, false, {}, true},
  };
  for (const V21Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.position >= 0) m_cfg.settings["BB Mark position"] = (u32)c.position;
    Partitions({{0, c.g.blocks - 1, c.g.blocks - 4}});
    Body* m = static_cast<Body*>(Construct(kQmp, c.g));
    bbm::HostArray<u16> table;
    const Raised r = Catch([&] { View(m).MarkTableV21(table, c.word_half); });
    EXPECT_EQ(r.raised, c.refused) << r.text;
    if (c.refused) {
      EXPECT_EQ(r.text, "Parameter out of range: BB Mark position");
      EXPECT_FALSE(table);
    } else {
      std::vector<u16> want(64, BBMARK_CODE_SKIP);
      want[63] = BBMARK_CODE_END;
      for (const auto& e : c.codes) want[e.first] = e.second;
      ASSERT_TRUE(table);
      EXPECT_EQ(std::vector<u16>(table.get(), table.get() + 64), want);
    }
    table.Free();
    m_cfg.settings.erase("BB Mark position");
    Stop();
  }
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
