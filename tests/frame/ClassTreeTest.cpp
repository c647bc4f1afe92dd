// The algorithm class tree: the error-33 defaults of FlashAlg and FlashAlg64
// as the host's views reach them, the host registration, Initialize, the
// supplies and the getters.
#include <gtest/gtest.h>

#include "engine/StdNand.h"
#include "frame/DeviceDef.h"
#include "frame/LM_Phapi.h"
#include "include/FlashAlg64.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/frame/FakeHost.h"
#include "tests/support/RamBus.h"

namespace {

using test::FakeHost;
// Differs from the fallbacks 0 and 2 used in the tables. The lambda returns it itself, so in those
// rows only the recorded error tests anything.
const int kNoResult = -1;  // the operation returns nothing

// Opens the protected fields for inspection.
class OpenKV : public KVAlgorithm {
 public:
  using KVAlgorithm::KVAlgorithm;
  using KVAlgorithm::m_CompMaskReg_p;
  using KVAlgorithm::m_CompValueReg_p;
  using KVAlgorithm::m_HostWin;
  using KVAlgorithm::m_ProgAPI_p;
};

// Opens both host pointers, so a test can check that one ProgApiPtrSet call fills the two of them.
class OpenFlash : public FlashAlg {
 public:
  using FlashAlg::FlashAlg;
  using FlashAlg::m_FlashProgAPI_p;
  using FlashAlg::m_ProgAPI_p;
};

// One row of a defaults table: the call to make, then the error record and the return value it
// must produce. T is the type the call starts from, which decides the overloads a row can reach.
template <class T>
struct DefaultCase {
  const char* name;
  // A plain function pointer, so the lambdas in the tables cannot capture; they get the object
  // under test as their argument.
  int (*call)(T&);
  // Compared with the line number inside the error record, not with a position in this test.
  // Together with file it tells which default body ran.
  u16 line;
  const char* file;
  int result;
};
// GoogleTest prints a parameter through this operator. Without it, a failing row would show up as
// a dump of raw bytes instead of its name.
template <class T>
std::ostream& operator<<(std::ostream& os, const DefaultCase<T>& c) {
  return os << c.name;
}

// Runs one row: connects the host, makes the call, then expects the fallback result and exactly
// one error 33 without text. The host has to be set first, because the error is read back from it.
template <class T>
void CheckDefault(T& alg, FakeHost& host, const DefaultCase<T>& c) {
  alg.ProgApiPtrSet(&host);
  // Clearing after ProgApiPtrSet keeps anything reported during registration out of the count
  // below.
  host.errors.clear();
  EXPECT_EQ(c.call(alg), c.result);
  // An ASSERT, because errors[0] does not exist when the list is empty. It leaves only this
  // helper, which must return void for that.
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].code, 33u);
  EXPECT_EQ(host.errors[0].line, c.line);
  EXPECT_EQ(host.errors[0].file, c.file);
  EXPECT_FALSE(host.errors[0].has_text);
}

// The host's views: KVAlgorithm/FlashAlg for the flash operations, the
// AlgImagePaging view for the paged ones.
FlashAlg& FV(FlashAlg64& a) { return a; }
// The static type of the reference picks the overload: PV(a).Program(g_info) finds the paged form,
// while a.Program() on the whole object finds FlashAlg's form without arguments.
AlgImagePaging& PV(FlashAlg64& a) { return a; }
// Shared by the paged rows, which need an argument of this type to select the paged overloads.
ImagePageInfo g_info{};

class FlashAlgDefaults : public ::testing::TestWithParam<DefaultCase<FlashAlg>> {};
// Each row gets a new bus, host and algorithm. Locals are destroyed in reverse order, so the
// algorithm goes before the host and the bus it was connected to.
TEST_P(FlashAlgDefaults, RaiseNotProvidedThenReturnTheFallback) {
  test::RamBus bus;  // LM_Phapi's registration reads the board registers
  // Must come before CheckDefault, whose ProgApiPtrSet call starts the registration that reads
  // this register.
  bus.Poke(0xFA200118, 0xFA400001, 32);
  FakeHost host;
  // The constructor takes non-const table pointers, hence the casts. Nothing may write through
  // them to a table that is defined const.
  FlashAlg alg(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins), const_cast<DEVSECTORS*>(devdef::_sects));
  CheckDefault(alg, host, GetParam());
}
// BlankCheck, Erase, Program, Protect, Verify and Read fall back to 2, the other calls with a
// result to 0. The last argument names each test after its row, as in
// Table/FlashAlgDefaults.RaiseNotProvidedThenReturnTheFallback/PowerUp, so row names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FlashAlgDefaults,
    ::testing::Values(
        DefaultCase<FlashAlg>{"PowerUp", [](FlashAlg& a) { a.PowerUp(); return kNoResult; }, 28, "FlashAlg", kNoResult},
        DefaultCase<FlashAlg>{"PowerDown", [](FlashAlg& a) { a.PowerDown(); return kNoResult; }, 34, "FlashAlg", kNoResult},
        DefaultCase<FlashAlg>{"IDCheck", [](FlashAlg& a) { return (int)a.IDCheck(); }, 40, "FlashAlg", 0},
        DefaultCase<FlashAlg>{"BlankCheck", [](FlashAlg& a) { return a.BlankCheck(); }, 47, "FlashAlg", 2},
        DefaultCase<FlashAlg>{"Erase", [](FlashAlg& a) { return a.Erase(); }, 54, "FlashAlg", 2},
        DefaultCase<FlashAlg>{"Program", [](FlashAlg& a) { return a.Program(); }, 61, "FlashAlg", 2},
        DefaultCase<FlashAlg>{"Protect", [](FlashAlg& a) { return a.Protect(); }, 68, "FlashAlg", 2},
        DefaultCase<FlashAlg>{"Verify", [](FlashAlg& a) { return a.Verify(); }, 75, "FlashAlg", 2},
        DefaultCase<FlashAlg>{"Read", [](FlashAlg& a) { return a.Read(); }, 82, "FlashAlg", 2},
        DefaultCase<FlashAlg>{"EraseBlock", [](FlashAlg& a) { return a.EraseBlock(3); }, 90, "FlashAlg", 0},
        DefaultCase<FlashAlg>{"ProgramBlock", [](FlashAlg& a) { return a.ProgramBlock(3); }, 98, "FlashAlg", 0},
        DefaultCase<FlashAlg>{"ProtectBlock", [](FlashAlg& a) { return a.ProtectBlock(3); }, 106, "FlashAlg", 0},
        DefaultCase<FlashAlg>{"Function1", [](FlashAlg& a) { return a.Function1(nullptr, 0); }, 115, "FlashAlg", 0},
        DefaultCase<FlashAlg>{"Function2", [](FlashAlg& a) { return a.Function2(nullptr, 0); }, 124, "FlashAlg", 0},
        DefaultCase<FlashAlg>{"Function3", [](FlashAlg& a) { return a.Function3(nullptr, 0); }, 133, "FlashAlg", 0},
        DefaultCase<FlashAlg>{"Op1", [](FlashAlg& a) { return a.Op1(nullptr, 0); }, 142, "FlashAlg", 0},
        DefaultCase<FlashAlg>{"Op2", [](FlashAlg& a) { return a.Op2(nullptr, 0); }, 151, "FlashAlg", 0},
        DefaultCase<FlashAlg>{"Op3", [](FlashAlg& a) { return a.Op3(nullptr, 0); }, 160, "FlashAlg", 0}),
    [](const ::testing::TestParamInfo<DefaultCase<FlashAlg>>& i) { return std::string(i.param.name); });

class FlashAlg64Defaults : public ::testing::TestWithParam<DefaultCase<FlashAlg64>> {};
// Same check on the derived class, whose constructor also takes the algorithm and API types. The
// FLASH API type is the one that leads to registration, so the bus is needed here too.
TEST_P(FlashAlg64Defaults, RaiseNotProvidedThroughTheHostsViews) {
  test::RamBus bus;
  bus.Poke(0xFA200118, 0xFA400001, 32);
  FakeHost host;
  FlashAlg64 alg(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins), const_cast<DEVSECTORS*>(devdef::_sects),
                 AlgorithmTypes::ALGO_TYPE_FLASH, AlgorithmTypes::PROG_API_TYPE_FLASH);
  CheckDefault(alg, host, GetParam());
}
INSTANTIATE_TEST_SUITE_P(
    Table, FlashAlg64Defaults,
    ::testing::Values(
        DefaultCase<FlashAlg64>{"PowerUp", [](FlashAlg64& a) { FV(a).PowerUp(); return kNoResult; }, 27, "FlashAlg64", kNoResult},
        DefaultCase<FlashAlg64>{"PowerDown", [](FlashAlg64& a) { FV(a).PowerDown(); return kNoResult; }, 33, "FlashAlg64", kNoResult},
        DefaultCase<FlashAlg64>{"IDCheck", [](FlashAlg64& a) { return (int)FV(a).IDCheck(); }, 39, "FlashAlg64", 0},
        DefaultCase<FlashAlg64>{"BlankCheck", [](FlashAlg64& a) { return FV(a).BlankCheck(); }, 46, "FlashAlg64", 2},
        DefaultCase<FlashAlg64>{"Erase", [](FlashAlg64& a) { return FV(a).Erase(); }, 53, "FlashAlg64", 2},
        DefaultCase<FlashAlg64>{"PagedProgram", [](FlashAlg64& a) { return PV(a).Program(g_info); }, 60, "FlashAlg64", 2},
        DefaultCase<FlashAlg64>{"Protect", [](FlashAlg64& a) { return FV(a).Protect(); }, 67, "FlashAlg64", 2},
        DefaultCase<FlashAlg64>{"PagedVerify", [](FlashAlg64& a) { return PV(a).Verify(g_info); }, 74, "FlashAlg64", 2},
        DefaultCase<FlashAlg64>{"PagedRead", [](FlashAlg64& a) { return PV(a).Read(g_info); }, 81, "FlashAlg64", 2},
        DefaultCase<FlashAlg64>{"VerifySecProt", [](FlashAlg64& a) { return PV(a).VerifySecProt(); }, 90, "FlashAlg64", 2},
        DefaultCase<FlashAlg64>{"ReadSecProt", [](FlashAlg64& a) { return a.ReadSecProt(); }, 96, "FlashAlg64", 2},
        DefaultCase<FlashAlg64>{"EraseBlock", [](FlashAlg64& a) { return FV(a).EraseBlock(1); }, 108, "FlashAlg64", 0},
        DefaultCase<FlashAlg64>{"ProgramBlock", [](FlashAlg64& a) { return FV(a).ProgramBlock(1); }, 116, "FlashAlg64", 0},
        DefaultCase<FlashAlg64>{"ProtectBlock", [](FlashAlg64& a) { return FV(a).ProtectBlock(1); }, 124, "FlashAlg64", 0},
        DefaultCase<FlashAlg64>{"Function1", [](FlashAlg64& a) { return FV(a).Function1(nullptr, 0); }, 133, "FlashAlg64", 0},
        DefaultCase<FlashAlg64>{"Function2", [](FlashAlg64& a) { return FV(a).Function2(nullptr, 0); }, 142, "FlashAlg64", 0},
        DefaultCase<FlashAlg64>{"Function3", [](FlashAlg64& a) { return FV(a).Function3(nullptr, 0); }, 151, "FlashAlg64", 0},
        DefaultCase<FlashAlg64>{"Op1", [](FlashAlg64& a) { return FV(a).Op1(nullptr, 0); }, 160, "FlashAlg64", 0},
        DefaultCase<FlashAlg64>{"Op2", [](FlashAlg64& a) { return FV(a).Op2(nullptr, 0); }, 169, "FlashAlg64", 0},
        DefaultCase<FlashAlg64>{"Op3", [](FlashAlg64& a) { return FV(a).Op3(nullptr, 0); }, 178, "FlashAlg64", 0},
        // FlashAlg's no-argument forms stay in force on the whole object.
        DefaultCase<FlashAlg64>{"PlainProgram", [](FlashAlg64& a) { return a.Program(); }, 61, "FlashAlg", 2},
        DefaultCase<FlashAlg64>{"PlainVerify", [](FlashAlg64& a) { return a.Verify(); }, 75, "FlashAlg", 2},
        DefaultCase<FlashAlg64>{"PlainRead", [](FlashAlg64& a) { return a.Read(); }, 82, "FlashAlg", 2}),
    [](const ::testing::TestParamInfo<DefaultCase<FlashAlg64>>& i) { return std::string(i.param.name); });

TEST(ImagePaging, OnlyPagedOperationsAreSupportedAndTheOutPointerIsCleared) {
  FlashAlg64 alg(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins), nullptr, AlgorithmTypes::ALGO_TYPE_FLASH,
                 AlgorithmTypes::PROG_API_TYPE_FLASH);
  AlgImagePaging& paging = alg;
  // Starts non-null, so the check for nullptr proves that the call wrote to it. It is set again
  // before the second query for the same reason.
  void* p = &alg;
  EXPECT_TRUE(paging.IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &p));
  EXPECT_EQ(p, nullptr);
  p = &alg;
  EXPECT_FALSE(paging.IsSupported(AlgorithmTypes::ALG_SUPPORT_SUPER_BOOST, &p));
  EXPECT_EQ(p, nullptr);
  // The out pointer is optional: with null there is nothing to clear, and the answer must still be
  // true.
  EXPECT_TRUE(paging.IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, nullptr));
}

// Needs no RamBus, since the base API type must not reach the registration that reads the board
// registers.
TEST(ProgApiPtrSet, BaseApiTypeKeepsThePointerButRegistersNothing) {
  FakeHost host;
  OpenKV alg(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins));
  alg.ProgApiPtrSet(&host);
  EXPECT_EQ(alg.m_ProgAPI_p, &host);
  // This state belongs to LM_Phapi and not to the algorithm object, so the test needs it clear
  // when it starts.
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
  EXPECT_FALSE(LM_Phapi::m_initialized);
}

TEST(ProgApiPtrSet, FlashApiTypeRegistersTheHostWithLmPhapi) {
  test::RamBus bus;
  bus.Poke(0xFA200118, 0xFA400001, 32);  // BR3: the FPGA on chip select 3
  FakeHost host;
  OpenFlash alg(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins), nullptr);
  alg.ProgApiPtrSet(&host);
  EXPECT_EQ(alg.m_ProgAPI_p, &host);
  EXPECT_EQ(alg.m_FlashProgAPI_p, &host);
  // The cast yields the host's FlashProgAPI part, whose address can differ from that of the whole
  // object if the host has several bases.
  EXPECT_EQ(LM_Phapi::m_flashapi_p, static_cast<FlashProgAPI*>(&host));
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_TRUE(host.errors.empty());
}

// ProgApiPtrSet is left out on purpose: Initialize has to cope with a missing host and leave the
// windows and compare registers empty.
TEST(Initialize, WithoutAHostNothingChanges) {
  OpenKV alg(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins));
  alg.Initialize();
  for (const KVAlgorithm::HOST_WIN& w : alg.m_HostWin) {
    EXPECT_EQ(w.param_a, 0u);
    EXPECT_FALSE(w.gang_base);
  }
  EXPECT_FALSE(alg.m_CompValueReg_p);
  EXPECT_FALSE(alg.m_CompMaskReg_p);
  // The debug lines are reached through free functions and not through the object, so a line left
  // over from earlier work would make this fail.
  EXPECT_FALSE(sim::DebugContains("KVAlgorithm Initialized"));
}

TEST(Initialize, FillsTheHostWindowsAndCompareRegistersFromTheHost) {
  FakeHost host;
  OpenKV alg(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins));
  alg.ProgApiPtrSet(&host);
  alg.Initialize();
  // Every window must receive the same pair of host values; none may keep its initial state.
  for (const KVAlgorithm::HOST_WIN& w : alg.m_HostWin) {
    EXPECT_EQ(w.param_a, host.param_a);
    EXPECT_EQ(w.gang_base, host.gang_base);
  }
  EXPECT_EQ(alg.m_CompValueReg_p, host.comp_value);
  EXPECT_EQ(alg.m_CompMaskReg_p, host.comp_mask);
  std::vector<std::string> lines = sim::DebugLines();
  // Guards back(), which is undefined on an empty vector. The message must also be the last line
  // printed, so nothing may be logged after it.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "KVAlgorithm Initialized\n");
}

TEST(KVAlgorithm, PowerUpAndPowerDownDriveTheThreeSuppliesInOrder) {
  FakeHost host;
  OpenKV alg(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins));
  alg.ProgApiPtrSet(&host);
  alg.PowerUp();
  alg.PowerDown();
  // Power-down sets the supplies to 0 in the same order A, B, C, not in reverse. The lists are
  // compared whole, so an extra, missing or swapped call fails as well.
  std::vector<test::SupplyCall> want = {{'A', 330, true}, {'B', 800, true}, {'C', 300, true},
                                        {'A', 0, true},   {'B', 0, true},   {'C', 0, true}};
  EXPECT_EQ(host.supplies, want);
}

TEST(KVAlgorithm, ConstructorsSetTheTypesAndPrintTheirLine) {
  OpenKV plain(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins));
  // The getters are read through the base class, which is how code that holds only a KVAlgorithm
  // pointer sees them.
  KVAlgorithm* base = &plain;
  EXPECT_EQ(base->AlgoTypeGet(), (u32)AlgorithmTypes::ALGO_TYPE_BASE);
  EXPECT_EQ(base->APITypeGet(), AlgorithmTypes::PROG_API_TYPE_BASE);
  EXPECT_EQ(base->GetDevParms(), &devdef::_parms);
  EXPECT_EQ(base->GetDevPins(), devdef::_pins);

  FlashAlg flash(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins), const_cast<DEVSECTORS*>(devdef::_sects));
  EXPECT_EQ(flash.AlgoTypeGet(), (u32)AlgorithmTypes::ALGO_TYPE_FLASH);
  EXPECT_EQ(flash.APITypeGet(), AlgorithmTypes::PROG_API_TYPE_FLASH);
  EXPECT_EQ(flash.GetDevSectors(), devdef::_sects);
  EXPECT_EQ(flash.GetNumSectors(), 1024u);

  std::vector<std::string> lines = sim::DebugLines();
  // Two objects give two lines: one for plain and one for the base part of flash, as FlashAlg adds
  // no line of its own. The count holds only if the capture was empty at the start.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "KVAlgorithm Constructed\n");
  EXPECT_EQ(lines[1], "KVAlgorithm Constructed\n");
}

TEST(StdNand, TypeWordCarriesThePoolFlagButAlgoTypeGetReportsTheLowBits) {
  StdNand* engine = StdNand::CreateObj(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins),
                                       const_cast<DEVSECTORS*>(devdef::_sects),
                                       const_cast<StdNandParamsPins*>(&devdef::alg_params), 0, 0, 0, 0, 0, false);
  ASSERT_NE(engine, nullptr);
  // The conversion names FlashAlg as the path up to KVAlgorithm; the checks and the final destruct
  // go through this root pointer.
  KVAlgorithm* root = static_cast<FlashAlg*>(engine);
  // Compared with the bare type value, so a flag bit left in the returned word would fail here.
  EXPECT_EQ(root->AlgoTypeGet(), (u32)AlgorithmTypes::ALGO_TYPE_STDNAND);
  EXPECT_EQ(root->APITypeGet(), AlgorithmTypes::PROG_API_TYPE_FLASH);
  // Every view reaches the one object.
  Alg64* a64 = engine;
  // Converting to another base may change the address. The dynamic_casts below work from the
  // runtime type and must lead back to the pointer that CreateObj returned.
  AlgImagePaging* paging = engine;
  EXPECT_EQ(a64->GetDevSectorGroups(), nullptr);
  EXPECT_EQ(a64->GetDevParms64(), nullptr);
  EXPECT_EQ(dynamic_cast<StdNand*>(paging), engine);
  EXPECT_EQ(dynamic_cast<StdNand*>(static_cast<FlashAlg*>(root)), engine);
  EXPECT_TRUE(sim::DebugContains("StdNand CtorInit\n"));
  // Comes last, because a64 and paging point into the same object. The checks after the null test
  // are EXPECTs, which do not stop the test, so the object is released even when one of them
  // fails.
  KVAlgorithm::AlgorithmDestruct(root);
}

}  // namespace

namespace {

// Repeats two of the defaults through sim::Host, where Run wraps the operation and returns the
// error in its result, instead of the list that FakeHost keeps.
TEST(SimulatedHost, DefaultOperationEndsWithTheRecordedError) {
  test::RamBus bus;
  bus.Poke(0xFA200118, 0xFA400001, 32);
  sim::Host host;
  FlashAlg64 alg(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins), nullptr,
                 AlgorithmTypes::ALGO_TYPE_FLASH, AlgorithmTypes::PROG_API_TYPE_FLASH);
  FlashAlg& view = alg;
  view.ProgApiPtrSet(&host);

  sim::OpResult r = host.Run(AlgorithmTypes::PROGRAM, [&] { return view.Program(); });
  EXPECT_TRUE(r.error_raised);
  EXPECT_EQ(r.error.code, 33u);
  EXPECT_EQ(r.error.line, 61u);
  EXPECT_EQ(r.error.file, "FlashAlg");
  EXPECT_FALSE(r.error.has_text);

  r = host.Run(AlgorithmTypes::ERASE, [&] { return view.Erase(); });
  EXPECT_TRUE(r.error_raised);
  EXPECT_EQ(r.error.line, 53u);
  EXPECT_EQ(r.error.file, "FlashAlg64");
}

}  // namespace
