// The XSR partition list and the EPIA record: which settings are read and
// in which order, the count limit, and the bytes of the partition and EPIA
// pages, written out here from the on-flash format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schemes/reservoir/BBMgr_GBBM22_SMDImageFormat.h"
#include "schemes/reservoir/XsrPartitionInfo.h"
#include "sim/Host.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/reservoir/Gbbm22Oracle.h"

namespace bbmtest {
namespace {

using namespace gbbm22test;
using Bytes = std::vector<u8>;

void Le32(Bytes& v, u32 x) {
  for (int i = 0; i < 4; ++i) v.push_back((u8)(x >> (8 * i)));
}

std::string EntryName(u32 n, const char* field) {
  return "Partition " + std::to_string(n) + " " + field;
}
const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};

// The partition page's first 512 bytes: entries {ID, Attribute, Start,
// Length} for the count given.
Bytes PartitionPage(u32 count, const std::vector<std::vector<u32>>& entries) {
  Bytes p = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01, 0x00};
  Le32(p, count);
  for (const auto& e : entries)
    for (u32 v : e) Le32(p, v);
  p.resize(512, 0xFF);
  return p;
}

class XsrPartition : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
    Set("Bad block handling type", kSmd);
  }
  // The scheme as the reader's owner, not initialised.
  BadBlockMgr* Owner() { return Construct(kSmd, Geometry::ThisBuild()); }
  std::vector<std::string> Asked() {
    std::vector<std::string> v;
    for (const auto& q : host().SettingQueries()) v.push_back(q.name);
    return v;
  }
  // The entry values of entry n (from 1): distinct per field.
  static u32 Value(u32 n, u32 f) { return n * 0x01010101u + f * 0x10u; }
  void SetEntries(u32 from, u32 to) {
    for (u32 n = from; n <= to; ++n)
      for (u32 f = 0; f < 4; ++f) Set(EntryName(n, kFields[f]), Value(n, f));
  }
};

struct ListCase {
  const char* name;
  u32 count;
  u32 entries_set;      // entries 1..entries_set exist
  const char* missing;  // removed entry setting, or null
  const char* error;    // expected 553 text, or null
  u32 entries_read;     // entries whose four settings are read in full
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class XsrPartitionList : public XsrPartition, public ::testing::WithParamInterface<ListCase> {};

// The settings asked for after the count, in order, and the page written.
TEST_P(XsrPartitionList, ReadsTheEntriesOfTheCountAndWritesThem) {
  const ListCase& c = GetParam();
  Set(kPartCount, c.count);
  SetEntries(1, c.entries_set);
  if (c.missing != nullptr) {
    Config().settings.erase(c.missing);
    Stop();
    Set("Bad block handling type", kSmd);
  }
  BadBlockMgr* m = Owner();
  reservoir::XsrPartitionList list;
  u32 table[31 * 4] = {};
  list.m_part_table_p = table;
  host().SettingQueries();
  const size_t before = Asked().size();
  const Raised r = Catch([&] { reservoir::PartitionListRead(*m, list, kSmdFile); });
  std::vector<std::string> asked = Asked();
  asked.erase(asked.begin(), asked.begin() + (long)before);
  std::vector<std::string> want = {kPartCount};
  for (u32 n = 1; n <= c.entries_read; ++n)
    for (const char* f : kFields) want.push_back(EntryName(n, f));
  if (c.missing != nullptr) {
    for (const char* f : kFields) {
      want.push_back(EntryName(c.entries_read + 1, f));
      if (want.back() == c.missing) break;
    }
  }
  EXPECT_EQ(asked, want);
  if (c.error != nullptr) {
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.error);
    EXPECT_EQ(r.file, kSmdFile);
    return;
  }
  ASSERT_FALSE(r.raised) << r.text;
  list.TableBuild();
  std::vector<std::vector<u32>> entries;
  for (u32 n = 1; n <= c.count; ++n)
    entries.push_back({Value(n, 0), Value(n, 1), Value(n, 2), Value(n, 3)});
  Bytes page(2048 + 64, 0x5A);
  reservoir::XsrPartitionPageWrite(page.data(), 2048, list, 0xFF);
  const Bytes want_page = PartitionPage(c.count, entries);
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 512), want_page);
  EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 2048), Bytes(1536, 0xFF));
  EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), Bytes(64, 0x5A));
  if (c.count == 31) {
    EXPECT_NE(page[511], 0xFF);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XsrPartitionList,
    ::testing::Values(ListCase{"None", 0, 3, nullptr, nullptr, 0},
                      ListCase{"ThirtyOne", 31, 31, nullptr, nullptr, 31},
                      ListCase{"TwoWhileThreeExist", 2, 5, nullptr, nullptr, 2},
                      ListCase{"MissingStartOfTwo", 3, 3, "Partition 2 Start",
                               "Missing parameter: Partition 2 Start", 1},
                      ListCase{"ThirtyTwo", 32, 31, nullptr,
                               "Parameter out of range: NumOfPartEntry", 0}),
    [](const ::testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

// Values are the user's, unchanged, and a fill byte other than 0xFF fills
// the rest of the main area.
TEST_F(XsrPartition, WritesValuesUnchangedWithTheGivenFill) {
  Set(kPartCount, 1);
  Set(EntryName(1, "ID"), 0xFFFFFFFFu);
  Set(EntryName(1, "Attribute"), 0x80000001u);
  Set(EntryName(1, "Start"), 5000);
  Set(EntryName(1, "Length"), 0);
  BadBlockMgr* m = Owner();
  reservoir::XsrPartitionList list;
  u32 table[31 * 4] = {};
  list.m_part_table_p = table;
  reservoir::PartitionListRead(*m, list, kSmdFile);
  list.TableBuild();
  Bytes page(512, 0x5A);
  reservoir::XsrPartitionPageWrite(page.data(), 512, list, 0x00);
  Bytes want = PartitionPage(1, {{0xFFFFFFFFu, 0x80000001u, 5000, 0}});
  std::fill(want.begin() + 32, want.end(), 0x00);
  EXPECT_EQ(page, want);
}

struct EpiaCase {
  const char* name;
  std::string inf1;  // "-": absent
  std::string inf2;
};
void PrintTo(const EpiaCase& c, std::ostream* os) { *os << c.name; }

class XsrEpia : public XsrPartition, public ::testing::WithParamInterface<EpiaCase> {};

// At most 252 bytes of each text and no more than its length; the rest and
// an absent text stay 0xFF.
TEST_P(XsrEpia, TakesTheTextsIntoTheirPlaces) {
  const EpiaCase& c = GetParam();
  Set(kEpiaId, 0x12345678);
  Set(kEpiaSize, 0x200);
  if (c.inf1 != "-") Config().text_settings["EPIAInf1"] = c.inf1;
  if (c.inf2 != "-") Config().text_settings["EPIAInf2"] = c.inf2;
  Stop();
  Set("Bad block handling type", kSmd);
  BadBlockMgr* m = Owner();
  reservoir::EpiaRecord epia;
  reservoir::EpiaRead(*m, epia, kSmdFile);
  Bytes page(2048, 0x5A);
  reservoir::EpiaPageWrite(page.data(), 2048, epia, 0xFF);
  Bytes want = {0x78, 0x56, 0x34, 0x12, 0x00, 0x02, 0x00, 0x00};
  want.resize(2048, 0xFF);
  for (int t = 0; t < 2; ++t) {
    const std::string& s = t == 0 ? c.inf1 : c.inf2;
    if (s == "-") continue;
    for (size_t i = 0; i < s.size() && i < 252; ++i) want[8 + 252 * t + i] = (u8)s[i];
  }
  EXPECT_EQ(page, want);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XsrEpia,
    ::testing::Values(EpiaCase{"LongFirstAbsentSecond", std::string(300, 'x') + "tail", "-"},
                      EpiaCase{"ShortFirst", "ABC", "-"},
                      EpiaCase{"BothTexts", "ABC", std::string(260, 'y')},
                      EpiaCase{"NeitherText", "-", "-"}),
    [](const ::testing::TestParamInfo<EpiaCase>& i) { return std::string(i.param.name); });

// After a scan every socket holds the same partition and EPIA pages.
TEST_F(XsrPartition, GivesEverySocketTheSamePages) {
  Set(kPartCount, 2);
  SetEntries(1, 2);
  Config().text_settings["EPIAInf1"] = "ABC";
  Stop();
  auto* m = dynamic_cast<BBMgr_GBBM22_SMDImageFormat*>(Make(kSmd, Geometry::ThisBuild()));
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{3}, {}, {5, 700}, {1023}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const reservoir::Gbbm22Scheme& g = m->m_g22;
  const Bytes part = PartitionPage(
      2, {{Value(1, 0), Value(1, 1), Value(1, 2), Value(1, 3)},
          {Value(2, 0), Value(2, 1), Value(2, 2), Value(2, 3)}});
  for (u32 sb : {1u, 6u}) {
    const u8* p0 = g.m_pcb_page_p[sb][0];
    if (sb == 1) {
      EXPECT_EQ(Bytes(p0, p0 + 512), part);
    }
    for (int d = 1; d < 4; ++d)
      EXPECT_EQ(Bytes(g.m_pcb_page_p[sb][d], g.m_pcb_page_p[sb][d] + g.m_pcb_page_bytes),
                Bytes(p0, p0 + g.m_pcb_page_bytes))
          << "page " << sb << " socket " << d;
  }
  EXPECT_EQ(g.m_pcb_page_p[6][0][8], 'A');
}

}  // namespace
}  // namespace bbmtest
