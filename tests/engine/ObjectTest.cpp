// The engine object: constructors and CtorInit, creation in the pool, the
// small queries and the module's default special mark table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/kit/EngineFixture.h"
// After the engine's headers: LM_Phapi.h defines MAX_SOCKET_NUM as a macro.
#include "frame/LM_Phapi.h"
#include "sim/Rtos.h"

namespace enginetest {
namespace {

using P = StdNandPeek;

class Object : public EngineTest {};

// ---- mark position and compare mask of CtorInit ----

struct MarkCase {
  const char* name;
  u8 width;
  u32 bbmark_pos;
  bool byte_marks;
  u32 offset;
  u16 mask;
};

class CtorMark : public EngineTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(CtorMark, OffsetAndMaskFromTheRecord) {
  const MarkCase& c = GetParam();
  rec.parms.data_width = c.width;
  rec.parms.bbmark_pos = c.bbmark_pos;
  StartHost();
  StdNand* e = nullptr;
  ASSERT_TRUE(Run([&] {
                e = StdNand::CreateObj(&rec.parms, rec.pins.data(),
                                       const_cast<DEVSECTORS*>(devdef::_sects), &rec.params, 0, 0,
                                       0, 0, 0, c.byte_marks);
                return 0;
              }).ok());
  eng = e;
  EXPECT_EQ(P::m_BadBlkmarkOffset(e), c.offset);
  EXPECT_EQ(P::m_DefBBMarkCompMask(e), c.mask);
  EXPECT_EQ(P::m_BBMarkCompMask(e), c.mask);
  EXPECT_EQ(P::m_PageBytes(e), (2048u + 64u) * c.width / 8);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, CtorMark,
    ::testing::Values(MarkCase{"ThisBuild", 8, BBMARK_POS_VALID, false, 0, 0xFF00},
                      MarkCase{"Valid8", 8, BBMARK_POS_VALID | 7, false, 7, 0xFF00},
                      MarkCase{"Valid16", 16, BBMARK_POS_VALID | 3, false, 3, 0},
                      MarkCase{"Default8", 8, 0, false, 5, 0xFF00},
                      MarkCase{"Default16ByteMarks", 16, 0, true, 2, 0},
                      MarkCase{"Default16WordMarks", 16, 0, false, 0, 0}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

TEST_F(Object, TypeAndConstructorTrace) {
  Start();
  EXPECT_EQ(view()->AlgoTypeGet(), 5u);
  EXPECT_TRUE(sim::DebugContains("StdNand CtorInit\n"));
  EXPECT_FALSE(P::m_bCeSwitch(eng));
  EXPECT_EQ(P::m_OtpInfo_p(eng), nullptr);
  EXPECT_EQ(P::m_DieInfo_p(eng), nullptr);
  EXPECT_EQ(PoolLive(), 1);
}

TEST_F(Object, OtpAndDieOverloadsKeepTheirTables) {
  NAND_OTP_Info otp{};
  NandDieInfo dies[1] = {{0xF1, PIN_CE, 0, 1023, {}}};
  rec.otp = &otp;
  Start();
  EXPECT_EQ(P::m_OtpInfo_p(eng), &otp);
  EXPECT_EQ(P::m_DieInfo_p(eng), nullptr);
  Stop();
  rec.dies = dies;
  Start();
  EXPECT_EQ(P::m_OtpInfo_p(eng), &otp);
  EXPECT_EQ(P::m_DieInfo_p(eng), dies);
}

TEST_F(Object, CreateTakesExactlyItsSizeFromThePool) {
  StartHost();
  ASSERT_TRUE(Run([&] {
                eng = Create();
                return 0;
              }).ok());
  view()->ProgApiPtrSet(&host());
  EXPECT_EQ((void*)eng, (void*)LM_Phapi::PsHeapBuff);
  EXPECT_EQ(LM_Phapi::pPsElements[1] - LM_Phapi::pPsElements[0],
            (long)((sizeof(StdNand) + 7) / 8 * 8));
  // The engine, the hardware layer and a root scheme fit together.
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(PoolLive(), 3);
}

// ---- IsSupported ----

TEST_F(Object, IsSupportedAnswers) {
  Start();
  void* out = &out;
  bool paging = false, other1 = true, other3 = true;
  ASSERT_TRUE(Run([&] {
                paging = eng->IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &out);
                other1 = eng->IsSupported((AlgorithmTypes::ALG_SUPPORT_QUERY_E)1, nullptr);
                other3 = eng->IsSupported((AlgorithmTypes::ALG_SUPPORT_QUERY_E)3, nullptr);
                return 0;
              }).ok());
  EXPECT_TRUE(paging);
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(other1);
  EXPECT_FALSE(other3);
  sim::OpResult r = Run([&] {
    return (int)eng->IsSupported(AlgorithmTypes::ALG_SUPPORT_SUPER_BOOST, nullptr);
  });
  ASSERT_TRUE(r.error_raised);
  EXPECT_EQ(r.error.code, 552u);
  EXPECT_FALSE(r.error.has_text);
}

// ---- dies ----

TEST_F(Object, CheckDieExist) {
  rec.parms.mode_flags |= 1 << 8;  // two dies
  Start();
  u32 dies[4] = {0, 0, 0, 0};
  EXPECT_FALSE(eng->CheckDieExist(1, dies));
  EXPECT_TRUE(eng->CheckDieExist(0, dies));
  EXPECT_TRUE(eng->CheckDieExist(1, nullptr));
  dies[3] = 1;
  EXPECT_TRUE(eng->CheckDieExist(1, dies));
}

TEST_F(Object, CheckDieExistOnOneDie) {
  Start();
  u32 dies[4] = {0, 0, 0, 0};
  EXPECT_TRUE(eng->CheckDieExist(1, dies));
}

TEST(GetNum512bPages, RoundsUp) {
  EXPECT_EQ(GetNum512bPages(0), 0);
  EXPECT_EQ(GetNum512bPages(1), 1);
  EXPECT_EQ(GetNum512bPages(512), 1);
  EXPECT_EQ(GetNum512bPages(513), 2);
  EXPECT_EQ(GetNum512bPages(2112), 5);
}

TEST_F(Object, ChipEccStateAndOnChipEccQuery) {
  Start();
  EXPECT_EQ(P::m_ChipEccState(eng), 0xF0);
  eng->SetChipECC(0x3);
  EXPECT_EQ(P::m_ChipEccState(eng), 0x3);
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(eng->QueryExpOnChipECCState(5), 0);  // Skip asks for none
}

// ---- adapters ----

TEST_F(Object, W318NeedsSparePinA9AndLeavesThePoolAlone) {
  rec.parms.adapter_id = devdef::adapters.spare_enable_a9;
  StartHost();
  sim::OpResult r = Run([&] {
    eng = Create();
    return 0;
  });
  eng = nullptr;
  EXPECT_EQ(ErrorOf(r), "552 m_pinSE must be A9 on adapter W318");
  EXPECT_EQ(PoolLive(), 0);
  rec.params.pin_se = PIN_A9;
  Stop();
  Start();
  EXPECT_EQ(P::m_pinSE(eng), PIN_A9);
}

TEST_F(Object, ObsoleteConstructorNeedsChipEnablePerSocket) {
  StdNandParams old = {1024, 1024, 64, 20, 2048, 64, 2, 3000, 5000};
  StartHost();
  DEVSECTORS* sects = const_cast<DEVSECTORS*>(devdef::_sects);
  sim::OpResult r = Run([&] {
    eng = StdNand::CreateObj(&rec.parms, rec.pins.data(), sects, &old, false);
    return 0;
  });
  eng = nullptr;
  EXPECT_EQ(ErrorOf(r), "552 Obsolete ctor used; please use Parameterset with Pins");
  EXPECT_EQ(PoolLive(), 0);

  rec.parms.adapter_id = devdef::adapters.ce_switch[0];
  ASSERT_TRUE(Run([&] {
                eng = StdNand::CreateObj(&rec.parms, rec.pins.data(), sects, &old, false);
                return 0;
              }).ok());
  EXPECT_TRUE(P::m_bCeSwitch(eng));
  EXPECT_EQ(P::m_pinALE(eng), PIN_A5);
  EXPECT_EQ(P::m_pinCLE(eng), PIN_A4);
  EXPECT_EQ(P::m_pinSE(eng), PIN_A9);
  EXPECT_EQ(P::m_pinWE(eng), PIN_A6);
  EXPECT_EQ(P::m_pinOE(eng), PIN_A7);
}

TEST(AdapterTable, ThisBuildIsOnNoList) {
  const u32 id = devdef::_parms.adapter_id;
  EXPECT_FALSE(devdef::AdapterSwitchesCe(id));
  EXPECT_FALSE(devdef::AdapterNeedsSpareEnableA9(id));
  EXPECT_FALSE(devdef::AdapterKeepsA19(id));
  EXPECT_TRUE(devdef::AdapterKeepsA19(devdef::adapters.keep_a19[1]));
}

// ---- the default special mark table of 16-bit small-page devices ----

class SmallPage16 : public EngineTest {
 protected:
  SmallPage16() {
    rec.parms.data_width = 16;
    rec.parms.bbmark_pos = 0;
    rec.params.mainarea_sz = 256;
    rec.params.spare_sz = 8;
  }
  std::vector<u16> Table() {
    const u16* t = StdNand::default_BBmark_16bitsmallpage;
    return std::vector<u16>(t, t + StdNand::SPECIAL_BBMARK_CODES);
  }
};

TEST_F(SmallPage16, MarkPositionRewritesTheTableForTheModulesLife) {
  Set("BB: mark position", 3);
  Start();
  ASSERT_TRUE(Initialize().ok());
  std::vector<u16> want(33, 0);
  want[3] = 2;
  want[32] = 15;
  EXPECT_EQ(Table(), want);
  EXPECT_EQ(P::m_BadBlkmarkOffset(eng), 3u);

  Stop();
  cfg.host.settings.erase("BB: mark position");
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(Table(), want);  // kept as the first job left it
  EXPECT_EQ(P::m_BadBlkmarkOffset(eng), 0u);
}

struct MaskCase {
  u32 mask;
  u16 even, odd;  // 0: a mask without codes leaves the table as it is
};

class SmallPage16Mask : public SmallPage16, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(SmallPage16Mask, MarkMaskConvertsTheCodes) {
  StdNand::default_BBmark_16bitsmallpage[1] = 1;
  StdNand::default_BBmark_16bitsmallpage[2] = 4;
  StdNand::default_BBmark_16bitsmallpage[3] = 5;
  Set("BB: mark mask", GetParam().mask);
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(P::m_BBMarkCompMask(eng), (u16)GetParam().mask);
  std::vector<u16> t = Table();
  const bool keep = GetParam().even == 0;
  EXPECT_EQ(t[0], keep ? 2 : GetParam().even);
  EXPECT_EQ(t[1], keep ? 1 : GetParam().odd);
  EXPECT_EQ(t[2], keep ? 4 : GetParam().even);
  EXPECT_EQ(t[3], keep ? 5 : GetParam().odd);
  EXPECT_EQ(t[4], 0);
  EXPECT_EQ(t[6], 15);
}

INSTANTIATE_TEST_SUITE_P(Engine, SmallPage16Mask,
                         ::testing::Values(MaskCase{0x0000, 2, 1}, MaskCase{0xFF00, 4, 3},
                                           MaskCase{0x00FF, 6, 5}, MaskCase{0x0F0F, 0, 0}));

TEST_F(SmallPage16, MarkMaskIgnoredWithByteMarks) {
  Set("BB: mark mask", 0x00FF);
  StartHost();
  ASSERT_TRUE(Run([&] {
                eng = StdNand::CreateObj(&rec.parms, rec.pins.data(),
                                         const_cast<DEVSECTORS*>(devdef::_sects), &rec.params, 0,
                                         0, 0, 0, 0, true);
                return 0;
              }).ok());
  view()->ProgApiPtrSet(&host());
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(P::m_BBMarkCompMask(eng), 0);
  EXPECT_EQ(Table()[0], 2);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

struct ApiParmsCase {
  u32 ale_style;
  u32 addr_bytes;  // 0 = refused
};

class InitAPIParams : public EngineTest, public ::testing::WithParamInterface<ApiParmsCase> {};

TEST_P(InitAPIParams, AddressBytesByStyle) {
  rec.params.ale_style = GetParam().ale_style;
  rec.params.fpga_wait_states = 3;
  rec.parms.reset_flags |= 2 << 8;
  rec.parms.bus_flags = BUSF_LARGE_PAGE_X;
  Start();
  NAND_API_PARMS p;
  p.PageSize = 1;
  sim::OpResult r = Run([&] {
    eng->InitAPIParams(&p);
    return 0;
  });
  if (!GetParam().addr_bytes) {
    EXPECT_EQ(ErrorOf(r), "552 m_AleStyle invalid");
    return;
  }
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(p.NumAddrBytes, GetParam().addr_bytes);
  EXPECT_EQ(p.PageSize, 2112u);
  EXPECT_EQ(p.DataWidth, 8u);
  EXPECT_EQ(p.WaitStates, 3u);
  EXPECT_EQ(p.TwoByteReadCmd, 1);
  EXPECT_EQ(p.uSdelayBusyPoll, 0u);  // set by Initialize, not by the record alone
}

INSTANTIATE_TEST_SUITE_P(Engine, InitAPIParams,
                         ::testing::Values(ApiParmsCase{0, 3}, ApiParmsCase{1, 4},
                                           ApiParmsCase{2, 4}, ApiParmsCase{3, 5},
                                           ApiParmsCase{4, 4}, ApiParmsCase{5, 5},
                                           ApiParmsCase{6, 5}, ApiParmsCase{7, 5},
                                           ApiParmsCase{8, 0}));

TEST_F(Object, InitAPIParamsCarriesTheBusyPollDelayAfterInitialize) {
  rec.parms.reset_flags |= 2 << 8;
  rec.parms.bus_flags = 0;
  Start();
  ASSERT_TRUE(Initialize().ok());
  NAND_API_PARMS p;
  eng->InitAPIParams(&p);
  EXPECT_EQ(p.uSdelayBusyPoll, 150u);
  EXPECT_EQ(p.TwoByteReadCmd, 0);
}

}  // namespace
}  // namespace enginetest
