// "Qualcomm V2.1 FlashFXPro 4" (0x117) on the scheme rig, with its two
// inner schemes built by the real registry: the refusals and the inner
// builder, the region's numbers, translation and page data on either side of
// the boundary, where bad blocks go, the program map the FlashFX scheme
// leaves, and the order of destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_QualcommMPF_21.h"
#include "schemes/partition/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"
#include "schemes/reserved/BBMgr_Datalight_v41.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_QualcommMPF_21_FX4) + sizeof(BBMgr_QualcommMPF_21) +
                      sizeof(BBMgrDatalight_v41) <=
                  LM_Phapi::kPsHeapSize,
              "pool");

using Fx4 = BBMgr_QualcommMPF_21_FX4;
constexpr u32 kFx4 = 0x117;
const char* const kFile = "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4";

struct Part {
  u32 start, end, length;
};
const std::vector<Part> kFour = {{0, 99, 90}, {100, 199, 90}, {200, 299, 90}, {300, 1023, 700}};
const std::vector<Part> kHalves = {{0, 511, 500}, {512, 1023, 500}};
const u32 kBlockWords = 64 * (2048 + 64);

// Puts another query function in the place of a registry row (by default
// one that answers another id), for the life of the object.
class RowHidden {
 public:
  explicit RowHidden(u32 id, BadBlockMgr::BB_QUERY_FP instead = &Elsewhere) {
    BadBlockMgr::BB_QUERY_FP q = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack((int)id, &q)) return;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries && m_at < 0; ++i)
      if (BadBlockMgr::BBQ_Ptrs[i] == q) m_at = i;
    m_saved = q;
    BadBlockMgr::BBQ_Ptrs[m_at] = instead;
  }
  ~RowHidden() {
    if (m_at >= 0) BadBlockMgr::BBQ_Ptrs[m_at] = m_saved;
  }
  bool Hidden() const { return m_at >= 0; }

 private:
  static bool Elsewhere(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
    if (q != BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID) return false;
    *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7FE));
    return true;
  }
  int m_at = -1;
  BadBlockMgr::BB_QUERY_FP m_saved = nullptr;
};

// A query function registered under a free id, without a constructor.
bool QueryWithoutConstructor(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  static const char kName[] = "No constructor";
  switch (q) {
    case BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID:
      *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7FD));
      return true;
    case BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR:
      *reinterpret_cast<BadBlockMgr::BB_CONSTRUCT_FP*>(answer) = nullptr;
      return true;
    default:
      *answer = const_cast<char*>(kName);
      return true;
  }
}

// A stand-in for the FlashFX scheme under its id whose block count does not
// fit the region it is given.
class OversizedFx : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<OversizedFx>(p); }
  static bool Query(BB_SUPPORT_QUERY_E q, void** answer) {
    return AnswerSchemeQuery(q, answer, "Oversized", 0xD2, "..\\Oversized", &Construct);
  }
  void BlockNumTranslate(u32 logical, u32 phys[4]) override {
    for (u32 s = 0; s < 4; ++s) phys[s] = logical;
  }
  u32 NumBlocksProgGet() override { return m_dev_blocks + 1; }
  u32 NumBlocksReadGet() override { return m_dev_blocks; }
};

class Fx4Test : public BbmTest {
 protected:
  // "QMP Max Partitions" = parts, the v2.1 names from 0, "QMP Data Offset".
  void Use(const std::vector<Part>& parts, u32 offset_words = 0) {
    Config().settings["QMP Max Partitions"] = (u32)parts.size();
    Config().settings["QMP Data Offset"] = offset_words;
    for (u32 i = 0; i < parts.size(); ++i) {
      const std::string base = "QMP Partition " + std::to_string(i) + " ";
      Config().settings[base + "Start"] = parts[i].start;
      Config().settings[base + "End"] = parts[i].end;
      Config().settings[base + "Length"] = parts[i].length;
    }
    if (m_host) Stop();
  }
  Fx4* Made(const Geometry& g = Geometry(), Raised* raised = nullptr) {
    auto* m = static_cast<Fx4*>(Construct(kFx4, g));
    Raised r = Catch([&] { m->Initialize(); });
    if (raised != nullptr)
      *raised = r;
    else
      EXPECT_FALSE(r.raised) << r.text;
    return m;
  }
  size_t LogIndex(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return (size_t)(std::find(log.begin(), log.end(), line) - log.begin());
  }
  static std::vector<std::string> DtorLines() {
    std::vector<std::string> v;
    for (const std::string& l : sim::DebugLines())
      if (l.find("dtor") != std::string::npos || l.find("Destruct") != std::string::npos)
        v.push_back(l);
    return v;
  }
};

TEST_F(Fx4Test, RefusedBeforeAnyInnerScheme) {
  struct Case {
    const char* name;
    Geometry g;
    std::vector<Part> parts;
    const char* drop;  // a setting left out
    u32 code;
    const char* text;
    bool qmp_read;     // the QMP settings were asked for
    int pool;          // pool blocks live afterwards
    const char* file = kFile;
  };
  const std::vector<Case> cases = {
      {"512 + 16", Geometry::With(1024, 32, 512, 16, 8, 20), kFour, nullptr, 553,
       "Only 2048 page devices supportted by this BBM now", false, 1},
      {"4096 + 128", Geometry::With(1024, 64, 4096, 128, 8, 20), kFour, nullptr, 553,
       "Only 2048 page devices supportted by this BBM now", false, 1},
      {"N = 0", Geometry(), {}, nullptr, 553, "Missing parameter: QMP Partition -1 Start", true, 1},
      {"no partition count", Geometry(), kFour, "QMP Max Partitions", 553,
       "Missing parameter: QMP Max Partitions", true, 1},
      {"no data offset", Geometry(), kFour, "QMP Data Offset", 553,
       "Missing parameter: QMP Data Offset", true, 1},
      {"F = device", Geometry(), {{0, 99, 90}, {100, 199, 90}, {200, 299, 90}, {1024, 1023, 0}},
       nullptr, 553, "Parameter out of range: QMP Partition 3 Start", true, 1},
      // Four blocks from F leave no reserve: the FlashFX scheme refuses
      // the region itself, after both inner schemes were built.
      {"region too small", Geometry(), {{0, 1019, 1000}, {1020, 1023, 4}}, nullptr, 553,
       "Too few blocks for the reserved block area", true, 3, "..\\BBMgr_Datalight_v3.cpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.parts);
    if (c.drop != nullptr) Config().settings.erase(c.drop);
    Raised r;
    Fx4* m = Made(c.g, &r);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, c.file);
    bool asked = false;
    for (const sim::SettingQuery& q : host().SettingQueries())
      asked = asked || q.name.compare(0, 4, "QMP ") == 0;
    EXPECT_EQ(asked, c.qmp_read);
    EXPECT_EQ(PoolLive(), c.pool);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

TEST_F(Fx4Test, InnerBuilderRefusals) {
  Use(kFour);
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  Raised r = Catch([&] { Fx4::Construct(&p, 0x7FF); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Unsupported  ID=0x7FF");
  EXPECT_EQ(r.file, kFile);

  const int rows = BadBlockMgr::iNumBBQEntries;
  ASSERT_GT(BadBlockMgr::AddBBScheme(&QueryWithoutConstructor), 0);
  r = Catch([&] { Fx4::Construct(&p, 0x7FD); });
  BadBlockMgr::BBQ_Ptrs[--BadBlockMgr::iNumBBQEntries] = nullptr;
  ASSERT_EQ(BadBlockMgr::iNumBBQEntries, rows);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Error, BBM not contructed");
  EXPECT_EQ(EventLog().back(), "Bad blocking scheme = No constructor");
  EXPECT_EQ(PoolLive(), 0);
}

// A FlashFX count past the region would put the map blocks outside the
// program range: refused before any map block is selected.
TEST_F(Fx4Test, MapBlocksOutsideTheDeviceAreRefused) {
  Use(kFour);
  RowHidden oversized(0xD2, &OversizedFx::Query);
  ASSERT_TRUE(oversized.Hidden());
  Raised r;
  Fx4* m = Made(Geometry(), &r);
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "FlashFX area does not fit the device.");
  EXPECT_EQ(r.file, kFile);
  EXPECT_FALSE(host().BlockFlagGet(BLOCK_MAP_PROGRAM, 1023));
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// F = 300: the FlashFX scheme gets 724 blocks, a reserve of 16, n = 710,
// T = 1008; the composite programs 1010 blocks.
TEST_F(Fx4Test, RegionAroundTheBoundary) {
  Use(kFour);
  Fx4* m = Made();
  const size_t f_line = LogIndex("m_FXstartBlock= #300 \n");
  const size_t qmp = LogIndex("Bad blocking scheme = Qualcomm Multiple Partition v2.1");
  const size_t fx = LogIndex("Bad blocking scheme = Datalight FlashFX Pro 4.1");
  EXPECT_LT(f_line, qmp);
  EXPECT_LT(qmp, fx);
  EXPECT_LT(fx, EventLog().size());
  auto* inner = static_cast<BBMgrDatalight_v41*>(m->m_pFxScheme);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(m->m_pQmpScheme, nullptr);
  EXPECT_EQ(inner->m_dev_blocks, 724u);
  EXPECT_EQ(inner->m_img_blocks, 724u);
  EXPECT_EQ(inner->m_RBANumBlks, 16u);
  EXPECT_EQ(inner->NumBlocksProgGet(), 710u);
  EXPECT_EQ(m->NumBlocksProgGet(), 1010u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1010u);
  EXPECT_FALSE(m->HasSpecialBBmark());

  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  sim::ClearDebugLines();
  const std::map<u32, u32> at = {{0, 0}, {299, 299}, {300, 300}, {1007, 1007}, {1008, 1022}, {1009, 1023}};
  for (const auto& e : at) {
    const Placed p = Translate(m, e.first);
    ASSERT_FALSE(p.error.raised) << e.first << ": " << p.error.text;
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], e.second) << e.first << " socket " << s;
  }
  EXPECT_EQ(kit::TraceCount("BlockNumTranslate blk = 1008 translated_block_nums[0] = 1022\n"), 1u);
  EXPECT_EQ(kit::TracesStartingWith("BlockNumTranslate blk = "), 2u);
  const Placed past = Translate(m, 1024);
  EXPECT_EQ(past.error.code, 553u);
  EXPECT_EQ(past.error.text, "BlockNumTranslate() blk over range!");
  EXPECT_EQ(past.error.file, kFile);

  // Page 0 of the map blocks: the FlashFX scheme's per-socket page with the
  // tag over spare bytes 0..7; the other pages are the image's.
  Window w(Geometry(), 1008, 2);
  const std::vector<u8> tag = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
  for (u32 blk : {1008u, 1009u}) {
    const Delivered d = PageData(m, w, blk, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (u32 s = 0; s < 4; ++s) {
      ASSERT_NE(d.data[s], nullptr);
      EXPECT_NE(d.data[s], w.At(blk, 0));
      EXPECT_EQ(std::vector<u8>(d.data[s] + 2048, d.data[s] + 2056), tag) << blk << " socket " << s;
      EXPECT_EQ(d.data[s][0], 0xDB);  // the map page's signature
    }
    const Delivered d1 = PageData(m, w, blk, 1);
    EXPECT_EQ(d1.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    EXPECT_EQ(d1.data[0], w.At(blk, 1));
  }
  Window past_w(Geometry(), 1008, 2);
  for (const std::pair<u32, u32>& bp : {std::pair<u32, u32>{1010, 0}, {1008, 64}}) {
    const Raised r = Catch([&] { PageData(m, past_w, bp.first, bp.second); });
    EXPECT_EQ(r.code, 40u) << bp.first << "/" << bp.second;
    EXPECT_EQ(r.text, "");
  }
  for (u32 b = 0; b < 1024; ++b) ASSERT_EQ(m->QueryExpOnChipECCState((int)b), 0) << b;
}

TEST_F(Fx4Test, BadBlocksReachTheSchemeThatOwnsThem) {
  Use(kFour);
  Fx4* m = Made();
  const std::vector<u32> bad[4] = {{}, {300}, {299}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  BadBlockMgr* qmp = m->m_pQmpScheme;
  BadBlockMgr* fx = m->m_pFxScheme;
  EXPECT_EQ(m->m_num_listed[1], 1u);
  EXPECT_EQ(m->m_num_listed[2], 1u);
  ASSERT_EQ(fx->m_num_listed[1], 1u);
  EXPECT_EQ(fx->m_bad_list_p[1][0].blk, 0u);
  EXPECT_EQ(qmp->m_num_listed[1], 0u);
  ASSERT_EQ(qmp->m_num_listed[2], 1u);
  EXPECT_EQ(qmp->m_bad_list_p[2][0].blk, 299u);
  EXPECT_EQ(fx->m_num_listed[2], 0u);
  // Socket 1's relative 0 takes the highest free block of the reserve,
  // below the map pair 722/723; being the inner scheme's block 0, it also
  // fails the socket in that scheme's own check.
  EXPECT_EQ(Translate(m, 300).phys[1], 300u + 721u);
  EXPECT_EQ(Translate(m, 300).phys[0], 300u);
  EXPECT_LT(LogIndex("Block 0 is bad on Skt3"), EventLog().size());
  EXPECT_EQ(Translate(m, 299).phys[2], 300u);

  Catch([&] { m->NewDevicesNotify(); });
  for (BadBlockMgr* s : {(BadBlockMgr*)m, qmp, fx})
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(s->m_num_listed[k], 0u);
}

// D = one block: image block 300 still belongs to the QMP layout, 301 is the
// region's relative 0.
TEST_F(Fx4Test, DataOffsetMovesTheBoundary) {
  Use(kFour, kBlockWords);
  Fx4* m = Made();
  EXPECT_EQ(m->m_dwDataOffsetBlocks, 1u);
  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  EXPECT_EQ(Translate(m, 300).phys[0], 299u);
  EXPECT_EQ(Translate(m, 301).phys[0], 300u);
  EXPECT_EQ(Translate(m, 301).phys[3], 300u);
}

// The FlashFX scheme selects its map blocks 500 and 501 in its own
// numbering; the composite sets them back and selects 1012 and 1013.
TEST_F(Fx4Test, ProgramMapKeepsTheQmpLayout) {
  Use(kHalves);
  Made();
  std::vector<u32> selected, want;
  for (u32 b = 0; b < 1024; ++b) {
    if (host().BlockFlagGet(BLOCK_MAP_PROGRAM, b)) selected.push_back(b);
    if (b < 500 || (b >= 512 && b <= 1013)) want.push_back(b);
  }
  EXPECT_EQ(selected, want);
}

TEST_F(Fx4Test, DestroysTheQmpSchemeFirst) {
  const std::vector<std::string> qmp_chain = {"BBMgr_QualcommMPF_21: dtor\n", "BBMgr_Qualcomm: dtor\n",
                                              "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"};
  const std::vector<std::string> fx_chain = {"BBMgrDatalight_v41 Destruct()\n",
                                             "BBMgrDatalight_v3: dtor\n", "BadBlockMgr: dtor\n"};
  for (bool fx_missing : {false, true}) {
    SCOPED_TRACE(fx_missing ? "0xD2 not registered" : "both built");
    Use(kFour);
    RowHidden hidden(fx_missing ? 0xD2 : 0x7FF);
    Raised r;
    Fx4* m = Made(Geometry(), &r);
    std::vector<std::string> want = {"BBMgr_QualcommMPF_21_FX4: dtor\n"};
    want.insert(want.end(), qmp_chain.begin(), qmp_chain.end());
    if (fx_missing) {
      EXPECT_TRUE(hidden.Hidden());
      EXPECT_EQ(r.text, "Unsupported  ID=0xD2");
      EXPECT_EQ(m->m_pFxScheme, nullptr);
      const Placed p = Translate(m, 500);
      EXPECT_EQ(p.error.text, "FX41 not contructed");
      EXPECT_EQ(m->NumBlocksProgGet(), 0u);
    } else {
      EXPECT_FALSE(r.raised) << r.text;
      want.insert(want.end(), fx_chain.begin(), fx_chain.end());
    }
    want.push_back("BadBlockMgr: dtor\n");
    sim::ClearDebugLines();
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(DtorLines(), want);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

}  // namespace
}  // namespace bbmtest
