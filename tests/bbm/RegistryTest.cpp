// The scheme registry: its rows, the trace listing, selection by
// "Bad block handling type" and the helpers for composite schemes.
#include <cstdint>
#include <set>
#include <string>

#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_None_IgnoreBB.h"
#include "bbm/BBMgr_Skip.h"
#include "schemes/bbt/BBMgr_BBM_ZIMG.h"
#include "schemes/bbt/BBMgr_MPF_DaVinci.h"
#include "schemes/bbt/BBMgr_Motorola_NAND.h"
#include "schemes/bbt/BBMgr_ST_SKIP_BBT.h"
#include "schemes/mediatek/BBMgr_MTK_WCT_V306.h"
#include "schemes/mediatek/BBMgr_MTK_WCT_V310.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "schemes/partition/BBMgr_QualcommMPF_21.h"
#include "schemes/reserved/BBMgr_ICERA.h"
#include "schemes/reserved/BBMgr_ICERA_4bitECC.h"
#include "schemes/skip/BBMgr_Skip_BBMark.h"
#include "schemes/skip/BBMgr_Skip_Inventec.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

struct Row {
  int id;
  std::string name, file;
  BadBlockMgr::BB_CONSTRUCT_FP ctor;
};

Row RowAt(int i) {
  BadBlockMgr::BB_QUERY_FP q = BadBlockMgr::BBQ_Ptrs[i];
  void* name = nullptr;
  void* id = nullptr;
  void* file = nullptr;
  Row r{};
  EXPECT_TRUE(q(BadBlockMgr::BB_SUPPORT_QUERY_NAME, &name));
  EXPECT_TRUE(q(BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID, &id));
  EXPECT_TRUE(q(BadBlockMgr::BB_SUPPORT_QUERY_FILE_NAME, &file));
  EXPECT_TRUE(q(BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR, reinterpret_cast<void**>(&r.ctor)));
  r.id = static_cast<int>(reinterpret_cast<uintptr_t>(id));
  r.name = static_cast<const char*>(name);
  r.file = static_cast<const char*>(file);
  return r;
}

bool QueryNothing(BadBlockMgr::BB_SUPPORT_QUERY_E, void**) { return false; }

// A registration whose class is not built: it answers every query, with no
// construct function.
constexpr u32 kUnbuiltId = 0x7F01;
bool QueryUnbuilt(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  return BadBlockMgr::AnswerSchemeQuery(q, answer, "Unbuilt scheme", kUnbuiltId, "..\\BBMgr_Unbuilt",
                                        nullptr);
}

TEST(Registry, HoldsTheRowsInOrderWithUniqueIds) {
  ASSERT_EQ(BadBlockMgr::iNumBBQEntries, 158);
  std::set<int> ids;
  for (int i = 0; i < 158; ++i) ids.insert(RowAt(i).id);
  EXPECT_EQ(ids.size(), 158u);

  struct Expect {
    int row;  // 1-based
    int id;
    const char* name;
    const char* file;
    BadBlockMgr::BB_CONSTRUCT_FP ctor;
  };
  const Expect rows[] = {
      {1, 0x0, "None", "..\\BBMgr_None", &BBMgr_None::Construct},
      {2, 0x1, "Skip Bad Blocks", "..\\BBMgr_Skip", &BBMgr_Skip::Construct},
      {10, 0x3C, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark", &BBMgr_Skip_BBMark::Construct},
      {19, 0x58, "Skip_Inventec", "..\\BBMgr_Skip_Inventec", &BBMgr_Skip_Inventec::Construct},
      {50, 0x98, "BBM ICERA", "..\\BBMgr_ICERA.cpp", &BBMgr_ICERA::Construct},
      {100, 0xF0, "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC.cpp", &BBMgr_ICERA_4bitECC::Construct},
      {60, 0xAE, "Motorola NAND", "..\\BBMgr_Motorola_NAND.cpp", &BBMgr_Motorola_NAND::Construct},
      {94, 0xB9, "MTK WCT/SE2/CS5 Style V306", "..\\BBMgr_MTK_WCT_V306.cpp", &BBMgr_MTK_WCT_V306::Construct},
      {95, 0xE8, "MTK WCT/SE2/CS5 Style V310", "..\\BBMgr_MTK_WCT_V310.cpp", &BBMgr_MTK_WCT_V310::Construct},
      {62, 0xB5, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip_Atmel_Largepage",
       &BBMgr_Skip::Construct},
      {124, 0x116, "Skip With 3 ByteECC", "..\\BBMgr_Skip_With_3ByteECC", &BBMgr_Skip::Construct},
      {129, 0x11C, "MPF - Davinci", "..\\BBMgr_MPF_DaVinci", &BBMgr_MPF_DaVinci::Construct},
      {132, 0x100, "Harman Multiple Partition V3 Qoros", "..\\BBMgr_HarmanMPF_V3",
       &BBMgr_QualcommMPF::Construct},
      {140, 0x111, "None_IgnoreBB", "..\\BBMgr_None_IgnoreBB", &BBMgr_None_IgnoreBB::Construct},
      {151, 0x125, "QMP with Partial OOB Region", "..\\BBMgr_QMP_with_Partial_OOB_Region",
       &BBMgr_QualcommMPF_21::Construct},
      {157, 0x12B, "Skip Bad Blocks with ECC", "..\\BBMgr_SkipWithECC", &BBMgr_Skip::Construct},
      {133, 0x4B, "BBM ZIMG", "..\\BBMgr_BBM_ZIMG", &BBMgr_BBM_ZIMG::Construct},
      {158, 0x11D, "ST Skip Bad Blocks", "..\\BBMgr_ST_SKIP_BBT", &BBMgr_ST_SKIP_BBT::Construct},
  };
  for (const Expect& e : rows) {
    Row r = RowAt(e.row - 1);
    EXPECT_EQ(r.id, e.id) << "row " << e.row;
    EXPECT_EQ(r.name, e.name) << "row " << e.row;
    EXPECT_EQ(r.file, e.file) << "row " << e.row;
    EXPECT_EQ(r.ctor, e.ctor) << "row " << e.row;
  }

  // Display names shared by several ids, each at its own row.
  const struct {
    const char* name;
    std::set<int> rows;
  } shared[] = {
      {"Voicemate2", {9, 14}},
      {"Skip with Partition style", {15, 31, 47}},
      {"Qualcomm Multiple Partition style", {17, 83}},
      {"Mixed style Multiple Partition", {54, 72}},
      {"MTK_MTD_MP", {80, 81}},
      {"Generic MPF NFC BBT ECC", {85, 143, 144}},
      {"Multi bad block scheme multi partition style", {102, 109}},
  };
  for (const auto& s : shared) {
    std::set<int> found;
    for (int i = 0; i < 158; ++i)
      if (RowAt(i).name == s.name) found.insert(i + 1);
    EXPECT_EQ(found, s.rows) << s.name;
  }

  // Any other question is refused and stores nothing.
  void* a = &ids;
  EXPECT_FALSE(BadBlockMgr::BBQ_Ptrs[0](static_cast<BadBlockMgr::BB_SUPPORT_QUERY_E>(4), &a));
  EXPECT_EQ(a, &ids);
}

TEST(Registry, ListingGoesOutInPiecesOfAtLeast1024Characters) {
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 158);
  std::vector<std::string> pieces = sim::DebugLines();
  ASSERT_GE(pieces.size(), 2u);
  std::string all;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i + 1 < pieces.size())
      EXPECT_GE(pieces[i].size(), 1024u) << "piece " << i;
    else
      EXPECT_LT(pieces[i].size(), 1024u);
    all += pieces[i];
  }
  const std::string head = "Registered Bad Blocking schemes are:\n";
  ASSERT_EQ(all.compare(0, head.size(), head), 0);
  size_t lines = 0;
  for (char c : all) lines += c == '\n';
  EXPECT_EQ(lines, 159u);
  EXPECT_NE(all.find("    None                          \tID=0x 0  FileName=..\\BBMgr_None       \n"),
            std::string::npos);
  EXPECT_NE(all.find("    ST Skip Bad Blocks            \tID=0x11D  FileName=..\\BBMgr_ST_SKIP_BBT\n"),
            std::string::npos);
}

TEST_F(BbmTest, ListingRaisesOnANullEntry) {
  host();
  ASSERT_EQ(BadBlockMgr::AddBBScheme(nullptr), 159);
  Raised r = Catch([] { BadBlockMgr::GetAllBBSchemes(); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "assert failed: fpQuery!=NULL");
}

TEST(Registry, ListingMarksASchemeThatDoesNotAnswer) {
  ASSERT_EQ(BadBlockMgr::AddBBScheme(&QueryNothing), 159);
  BadBlockMgr::GetAllBBSchemes();
  std::string all;
  for (const std::string& p : sim::DebugLines()) all += p;
  EXPECT_NE(all.find("Error querying BadBlocking Scheme\n"), std::string::npos);
}

bool QueryHugeName(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  static const std::string name(3000, 'h');
  switch (q) {
    case BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID:
      *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7F00));
      return true;
    case BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR:
      *reinterpret_cast<BadBlockMgr::BB_CONSTRUCT_FP*>(answer) = nullptr;
      return true;
    default:
      *answer = const_cast<char*>(name.c_str());
      return true;
  }
}

TEST(Registry, ListingOfAHugeNameStaysInItsBuffer) {
  ASSERT_EQ(BadBlockMgr::AddBBScheme(&QueryHugeName), 159);
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 159);
  std::vector<std::string> pieces = sim::DebugLines();
  ASSERT_FALSE(pieces.empty());
  for (const std::string& p : pieces) EXPECT_LT(p.size(), 2048u);
}

TEST(Registry, RefusesTheRegistrationAfterThe256th) {
  for (int i = 159; i <= 256; ++i) EXPECT_EQ(BadBlockMgr::AddBBScheme(&QueryNothing), i);
  sim::ClearDebugLines();
  EXPECT_EQ(BadBlockMgr::AddBBScheme(nullptr), -1);
  EXPECT_EQ(BadBlockMgr::iNumBBQEntries, 256);
  EXPECT_EQ(BadBlockMgr::BBQ_Ptrs[255], &QueryNothing);
  EXPECT_TRUE(sim::DebugContains("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n"));
  EXPECT_EQ(RowAt(0).name, "None");
}

TEST(Registry, CallBackHelpersFindAndBuildByQuery) {
  BadBlockMgr::BB_QUERY_FP q = &QueryNothing;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x1, &q));
  EXPECT_EQ(q, BadBlockMgr::BBQ_Ptrs[1]);
  const char* name = "x";
  EXPECT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
  EXPECT_STREQ(name, "Skip Bad Blocks");

  EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(0x12C, &q));
  EXPECT_EQ(q, nullptr);
  EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&QueryNothing, &name));
  EXPECT_EQ(name, nullptr);

  // A row whose class is not built gives no scheme and leaves out alone.
  ASSERT_GT(BadBlockMgr::AddBBScheme(&QueryUnbuilt), 0);
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(kUnbuiltId, &q));
  BadBlockMgr* out = reinterpret_cast<BadBlockMgr*>(&q);
  EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(q, nullptr, &out));
  EXPECT_EQ(out, reinterpret_cast<BadBlockMgr*>(&q));
  EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&QueryNothing, nullptr, &out));
}

TEST_F(BbmTest, BBSchemeContructBuildsTheRowsScheme) {
  BadBlockMgr::BB_QUERY_FP q = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x0, &q));
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  BadBlockMgr* out = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &p, &out));
  ASSERT_NE(dynamic_cast<BBMgr_None*>(out), nullptr);
  out->DeleteObj();
  EXPECT_EQ(PoolLive(), 0);
}

// Selection: the setting's id, the class built and the line posted.
struct Select {
  u32 id;
  const char* log;
  int kind;  // 0 None, 1 plain Skip, 2 None_IgnoreBB
};

void PrintTo(const Select& s, std::ostream* os) { *os << "id 0x" << std::hex << s.id; }

class SelectTest : public BbmTest, public ::testing::WithParamInterface<Select> {};

TEST_P(SelectTest, BuildsTheSchemeOfTheId) {
  const Select& s = GetParam();
  Set("Bad block handling type", s.id);
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  BadBlockMgr* m = BadBlockMgr::Construct(&p, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(EventLog(), std::vector<std::string>{std::string("Bad blocking scheme = ") + s.log});
  switch (s.kind) {
    case 0:
      EXPECT_EQ(typeid(*m), typeid(BBMgr_None));
      break;
    case 1:
      EXPECT_EQ(typeid(*m), typeid(BBMgr_Skip));
      break;
    default:
      EXPECT_EQ(typeid(*m), typeid(BBMgr_None_IgnoreBB));
  }
  EXPECT_EQ(PoolLive(), 1);
  m->DeleteObj();
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ids, SelectTest,
                         ::testing::Values(Select{0x0, "None", 0}, Select{0x1, "Skip Bad Blocks", 1},
                                           Select{0x111, "None_IgnoreBB", 2},
                                           Select{0xB5, "Skip with Atmel BBM Largepage", 1},
                                           Select{0x116, "Skip With 3 ByteECC", 1},
                                           Select{0x12B, "Skip Bad Blocks with ECC", 1}));

TEST_F(BbmTest, UnbuiltRowPostsItsNameThenRaises) {
  ASSERT_GT(BadBlockMgr::AddBBScheme(&QueryUnbuilt), 0);
  Set("Bad block handling type", kUnbuiltId);
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  Raised r = Catch([&] { BadBlockMgr::Construct(&p, nullptr); });
  EXPECT_EQ(EventLog(), std::vector<std::string>{"Bad blocking scheme = Unbuilt scheme"});
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Error constructing BadBlocking Scheme");
  EXPECT_EQ(PoolLive(), 0);
}

TEST_F(BbmTest, SelectionErrorsNameTheSetting) {
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  Raised r = Catch([&] { BadBlockMgr::Construct(&p, nullptr); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Missing parameter: Bad block handling type");

  Set("Bad block handling type", 0x12C);
  p = Params();
  r = Catch([&] { BadBlockMgr::Construct(&p, nullptr); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Unsupported Bad block handling type ID=0x12C");

  // A device-named setting is read instead, and named in both texts.
  r = Catch([&] { BadBlockMgr::Construct(&p, "Dev BB type"); });
  EXPECT_EQ(r.text, "Missing parameter: Dev BB type");
  Set("Dev BB type", 7);
  p = Params();
  r = Catch([&] { BadBlockMgr::Construct(&p, "Dev BB type"); });
  EXPECT_EQ(r.text, "Unsupported Dev BB type ID=0x 7");
  Set("Dev BB type", 1);
  p = Params();
  BadBlockMgr* m = BadBlockMgr::Construct(&p, "Dev BB type");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(typeid(*m), typeid(BBMgr_Skip));
  m->DeleteObj();

  // A name far beyond 99 characters is used as given and overruns nothing.
  std::string longname(400, 'n');
  Set(longname, 0x12C);
  p = Params();
  r = Catch([&] { BadBlockMgr::Construct(&p, longname.c_str()); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text.compare(0, 20, "Unsupported nnnnnnnn"), 0);
  EXPECT_LT(r.text.size(), 256u);
}

}  // namespace
}  // namespace bbmtest
