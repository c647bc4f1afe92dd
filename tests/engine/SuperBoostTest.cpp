// Super-Boost streaming jobs on the simulated programmer (FPGA 0xF117
// revision 2, windows in paging mode 4): the host's stream feeds the page
// ring, the sequencer programs and compares out of it, and afterwards the
// devices hold the image where Skip placed it.
//
// Small device: 64 blocks of 8 pages, Skip maps 60 of them; socket 2 has
// factory-bad blocks 5 and 17.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "sim/StreamUnit.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/engine/TestScheme.h"
// After the scheme headers: it defines a macro of the name of their constant.
#include "frame/LM_Phapi.h"

namespace enginetest {
namespace {

constexpr u32 kSbSchemeId = 0x7F18;
constexpr u32 kBlocks = 64, kPages = 8, kSkipBlocks = 60, kBytes = 2048 + 64;
constexpr u64 kBlockBytes = (u64)kPages * kBytes;
constexpr u64 kWindowBytes = kBlocks * kBlockBytes;
constexpr u8 kOwnData = 0xA5;

// What the test scheme does differently from Skip at one page.
enum class Twist {
  NONE,
  SHORT_PAGE,
  OWN_SHARED_BUFFER,
  PER_SOCKET_OWN,
  PER_SOCKET_IN_WINDOW,
  ON_CHIP_ECC  // from at_blk on: Super-Boost is ruled out at Initialize
};

class SbScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static Twist twist;
  static u32 at_blk, at_page;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<SbScheme>(p); }
  static bool Query(BB_SUPPORT_QUERY_E q, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(q, answer, "Super-Boost test scheme", kSbSchemeId,
                                          "SuperBoostTest.cpp", &SbScheme::Construct);
  }
  static void Register() {
    RegisterSchemeOnce<&Query>();
  }

  u8 QueryExpOnChipECCState(int blk) override {
    return twist == Twist::ON_CHIP_ECC && (u32)blk >= at_blk ? 1 : 0;
  }
  u32 NumWordsProgPerPageGet(u32 blk, u32 page) override {
    const u32 w = BBMgr_Skip::NumWordsProgPerPageGet(blk, page);
    return twist == Twist::SHORT_PAGE && At(blk, page) ? w - 64 : w;
  }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override {
    BBMgr_Skip::PageDataGet(blk, page, mode, data, impi);
    if (!At(blk, page)) return;
    static u8 own[kBytes];
    switch (twist) {
      case Twist::OWN_SHARED_BUFFER:
        memcpy(own, data[0], sizeof own);
        data[0] = own;
        break;
      case Twist::PER_SOCKET_OWN:
        memset(own, kOwnData, sizeof own);
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < 4; ++s) data[s] = own;
        break;
      case Twist::PER_SOCKET_IN_WINDOW:
        // Built in the window's page; socket 3 sits the page out.
        memset(data[0], kOwnData, kBytes);
        mode = DATA_MODE_PER_SOCKET;
        data[1] = data[2] = data[0];
        data[3] = nullptr;
        break;
      default:
        break;
    }
  }

 private:
  static bool At(u32 blk, u32 page) { return blk == at_blk && page == at_page; }
};
Twist SbScheme::twist = Twist::NONE;
u32 SbScheme::at_blk = 0, SbScheme::at_page = 0;

class SuperBoostJob : public JobTest {
 protected:
  void SetUp() override {
    UseSmallJobDevice();
    cfg.fpga.version = 0xF117;
    cfg.fpga.revision = 2;
    cfg.host.paging_mode = 4;
    Mark(2, 5);
    Mark(2, 17);
  }
  void UseScheme(Twist t, u32 blk, u32 page) {
    SbScheme::Register();
    SbScheme::twist = t;
    SbScheme::at_blk = blk;
    SbScheme::at_page = page;
    Set("Bad block handling type", kSbSchemeId);
  }
  // The host's stream starts elsewhere and is not primed at the window.
  void StreamElsewhere() {
    cfg.host.ms_auto_prime = false;
    cfg.host.ms_start_position = 5 * kBlockBytes;
  }
  sim::StreamUnit& Stream() { return *prog().GetFpga().GetStream(); }
  static u32 OnSocket(int d, u32 l) {
    if (d != 2) return l;
    return l < 5 ? l : l < 16 ? l + 1 : l + 2;
  }
  bool PageHolds(int d, u32 l, u32 p) {
    return DevicePage(d, OnSocket(d, l), p) == ImagePage(l, p);
  }
  // Every page of the mapped blocks holds the image at Skip's place, but
  // for the blocks and pages in except (block * kPages + page).
  ::testing::AssertionResult Placed(const std::vector<u32>& except = {}) {
    for (u32 l = 0; l < kSkipBlocks; ++l)
      for (u32 p = 0; p < kPages; ++p) {
        bool skip = false;
        for (u32 e : except) skip = skip || e == l * kPages + p;
        for (int d = 0; d < 4 && !skip; ++d)
          if (!PageHolds(d, l, p))
            return ::testing::AssertionFailure()
                   << "DUT " << d + 1 << " logical " << l << " page " << p;
      }
    return ::testing::AssertionSuccess();
  }
  // Every streamed operation read the image page of the row it went to on
  // socket 0 (which maps every block to itself).
  ::testing::AssertionResult RingInStep() {
    for (const sim::RingOp& op : Stream().RingOps())
      if (op.image_offset != (u64)op.rows[0] * kPageBytes)
        return ::testing::AssertionFailure()
               << "row " << op.rows[0] << " from image offset " << op.image_offset;
    return ::testing::AssertionSuccess();
  }
  std::vector<FailReport> FailsSince(size_t from) {
    std::vector<FailReport> all = FailReports();
    return std::vector<FailReport>(all.begin() + (long)std::min(from, all.size()), all.end());
  }
};

// A new window at another stream position: seek, stream the mapped blocks,
// drain the window's tail through a scratch page, and advance the host's
// stream. The verify of the same window right after neither seeks nor sets
// the stream length registers.
TEST_F(SuperBoostJob, ProgramSeeksStreamsAndDrainsThenVerifyReusesTheWindow) {
  StreamElsewhere();
  PoweredJob();
  sim::ClearDebugLines();
  bool window_kept = false;
  std::vector<sim::OpResult> rs =
      host().RunPaged(AlgorithmTypes::PROGRAM, 0, kBlocks, [&](ImagePageInfo& w) {
        const int r = eng->Program(w);
        const u64 n = (u64)(w.end_data_p - w.beg_data_p) + 1;
        window_kept = n == kWindowBytes;
        for (u64 i = 0; i < n && window_kept; ++i) window_kept = w.beg_data_p[i] == 0x5A;
        return r;
      });
  ASSERT_EQ(rs.size(), 1u);
  ASSERT_TRUE(rs[0].ok()) << rs[0].Describe();
  EXPECT_TRUE(sim::DebugContains("StdNand::PV_SB: runnning Seek\n"));
  EXPECT_TRUE(sim::DebugContains("StdNand::Program_SB() blk 0 to 59\n"));
  EXPECT_TRUE(sim::DebugContains("StdNand::Program_SB() blk 60 to 63 - Calc CRC\n"));
  EXPECT_TRUE(window_kept);
  EXPECT_TRUE(FailReports().empty());
  EXPECT_TRUE(Placed());
  for (int d : {0, 1, 3})
    for (u32 b = kSkipBlocks; b < kBlocks; ++b) EXPECT_TRUE(Untouched(d, b));
  EXPECT_TRUE(Untouched(2, 5));
  EXPECT_TRUE(Untouched(2, 17));
  EXPECT_EQ(Stream().RingOps().size(), (size_t)kSkipBlocks * kPages);
  EXPECT_TRUE(RingInStep());
  EXPECT_EQ(Stream().Counters().seeks, 1u);
  EXPECT_FALSE(Stream().LengthWrites().empty());

  // The pass loaded the window less the prime, and says so.
  const sim::MassStorageCall& last = host().MassStorageCalls().back();
  EXPECT_EQ(last.op, 2);
  EXPECT_EQ(last.position_out, kWindowBytes - 0x2000);

  const size_t lengths = Stream().LengthWrites().size();
  host().StreamPrime(0);
  sim::ClearDebugLines();
  sim::OpResult r = Verify(0, kBlocks);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(sim::DebugContains("runnning Seek"));
  EXPECT_TRUE(sim::DebugContains("StdNand::Verify _SB() blk 0 to 59\n"));
  EXPECT_EQ(Stream().Counters().seeks, 1u);
  EXPECT_EQ(Stream().LengthWrites().size(), lengths);
  EXPECT_EQ(Stream().RingOps().size(), 2u * kSkipBlocks * kPages);
  EXPECT_TRUE(RingInStep());
  EXPECT_TRUE(FailReports().empty());
}

// The host primed the stream at the window: no seek. An unselected block
// still takes its pages from the stream, so the blocks after it get their
// own data; a page the scheme builds per socket in the window is written and
// compared by the processor, without the socket that has no buffer.
TEST_F(SuperBoostJob, UnselectedBlockAndPerSocketPageKeepTheStreamInStep) {
  UseScheme(Twist::PER_SOCKET_IN_WINDOW, 3, 2);
  PoweredJob();
  host().BlockSelect(BLOCK_MAP_PROGRAM, 10, false);
  sim::ClearDebugLines();
  sim::OpResult r = Program(0, kBlocks);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(sim::DebugContains("runnning Seek"));
  EXPECT_EQ(Stream().Counters().seeks, 0u);
  std::vector<u32> except{3 * kPages + 2};
  for (u32 p = 0; p < kPages; ++p) except.push_back(10 * kPages + p);
  EXPECT_TRUE(Placed(except));
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(Untouched(d, OnSocket(d, 10)));
  for (int d = 0; d < 3; ++d)
    EXPECT_EQ(DevicePage(d, 3, 2), std::vector<u8>(kPageBytes, kOwnData)) << "DUT " << d + 1;
  EXPECT_FALSE(Programmed(3, 3, 2));
  EXPECT_TRUE(RingInStep());

  r = Verify(0, kBlocks);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(FailReports().empty());
  EXPECT_TRUE(RingInStep());
}

// A failing socket is reported through the engine: the sequencer's byte is
// folded to the socket, the platform object records it, and the job goes on
// with the others. The same holds for a compare.
TEST_F(SuperBoostJob, FailuresAreReportedPerSocketAndTheJobGoesOn) {
  cfg.sockets[1].faults.push_back(std::make_shared<sim::ProgramFail>(7, 3));
  cfg.sockets[3].faults.push_back(
      std::make_shared<sim::ReadFlip>(20 * kPages + 4, 100, 0x10, false));
  PoweredJob();
  sim::OpResult r = Program(0, kBlocks);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::PROGRAM, 0x02, 7 << 12 | 3, 0}}));
  AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::DEV_OP_NONE;
  u64 value = 0;
  theLM_Phapi.SocketFailStatusGet(1, op, value);
  EXPECT_EQ(op, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(value, 7u << 12 | 3);
  EXPECT_EQ(FailedMask(), 0x02);
  EXPECT_TRUE(Untouched(1, 8));
  for (int d : {0, 2, 3})
    for (u32 l = 0; l < kSkipBlocks; ++l) ASSERT_TRUE(Holds(d, l, OnSocket(d, l)));

  const size_t before = FailReports().size();
  host().StreamPrime(0);
  r = Verify(0, kBlocks);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(FailsSince(before),
            (std::vector<FailReport>{{AlgorithmTypes::VERIFY, 0x08, 20 << 12 | 4, 0}}));
  EXPECT_EQ(FailedMask(), 0x0A);
}

// One socket, a pass that began with a seek: a failure that leaves no
// socket fails the pass, and the rest of the window still drains cleanly.
TEST_F(SuperBoostJob, NoSocketLeftFailsAPassThatSought) {
  cfg.host.job_sockets = 0x1;
  cfg.sockets[0].faults.push_back(std::make_shared<sim::ProgramFail>(2, 1));
  StreamElsewhere();
  PoweredJob();
  sim::ClearDebugLines();
  sim::OpResult r = Program(0, kBlocks);
  ASSERT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 6);
  EXPECT_TRUE(sim::DebugContains("StdNand::PV_SB: runnning Seek\n"));
  EXPECT_TRUE(sim::DebugContains("StdNand::Program_SB() blk 3 to 63 - Calc CRC\n"));
  EXPECT_EQ(host().MassStorageCalls().back().position_out, kWindowBytes - 0x2000);
  EXPECT_TRUE(RingInStep());
}

// A stop before the walk is a failure of the pass; during the walk it is a
// stop.
TEST_F(SuperBoostJob, StopBeforeTheWalkFailsAndDuringItStops) {
  PoweredJob();
  host().SetStopFromCall(host().StopChecks() + 1);
  sim::ClearDebugLines();
  sim::OpResult r = Program(0, kBlocks);
  ASSERT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 6);
  EXPECT_TRUE(Stream().RingOps().empty());
  EXPECT_TRUE(sim::DebugContains("StdNand::Program_SB() blk 0 to 63 - Calc CRC\n"));

  host().SetStopFromCall(host().StopChecks() + 3);  // the walk's second block
  r = Program(0, kBlocks);
  ASSERT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Stream().RingOps().size(), (size_t)kPages);
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(Holds(d, 0, 0));
    EXPECT_TRUE(Untouched(d, 1));
  }
}

// Super-Boost ruled out at Initialize (a scheme with on-chip ECC blocks, or
// the setting) while the host still pages in mode 4: the window holds the
// host's filler, not the image, so program and verify refuse it before
// anything reaches a device, instead of writing the filler and passing.
struct OffCase {
  const char* name;
  bool on_chip_ecc;
  const char* line;  // the event-log line of the gate
};

class SuperBoostOff : public SuperBoostJob, public ::testing::WithParamInterface<OffCase> {};

TEST_P(SuperBoostOff, StreamedWindowIsRefusedAndNothingWritten) {
  if (GetParam().on_chip_ecc)
    UseScheme(Twist::ON_CHIP_ECC, 30, 0);
  else
    Set("Disable Super-Boost", 1);
  PoweredJob();
  int lines = 0;
  for (const std::string& l : EventLog()) lines += l == GetParam().line;
  EXPECT_EQ(lines, 1);
  ASSERT_TRUE(Erase().ok());
  const char* refusal = "553 Image paged in mode 4 while Super-Boost is off\n";
  EXPECT_EQ(ErrorOf(Program(0, kBlocks)), refusal);
  EXPECT_EQ(ErrorOf(Verify(0, kBlocks)), refusal);
  for (int d = 0; d < 4; ++d)
    for (u32 b = 0; b < kBlocks; ++b) EXPECT_TRUE(Untouched(d, b));
  EXPECT_TRUE(Stream().RingOps().empty());
  EXPECT_TRUE(FailReports().empty());

  // The same job paged in mode 1 writes the image where Skip places it.
  host().SetPagingMode(1);
  sim::OpResult r = Program(0, kBlocks);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Placed());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, SuperBoostOff,
    ::testing::Values(OffCase{"OnChipEcc", true, "Disable SB as On-Chip ECC enabled.\n"},
                      OffCase{"Setting", false, "Disable SB as special feature disabled it\n"}),
    [](const ::testing::TestParamInfo<OffCase>& i) { return std::string(i.param.name); });

// Blocks whose bytes are not a whole number of the stream's 512-byte load
// units: the next block's first page starts inside the last unit loaded.
// Every block still meets its own bytes, and verify agrees.
struct UnitCase {
  const char* name;
  u32 pages, main_bytes, spare_bytes;
};

class SuperBoostUnits : public JobTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(SuperBoostUnits, BlocksEndingInsideALoadUnitStreamInStep) {
  const UnitCase& c = GetParam();
  ASSERT_NE((c.pages * (c.main_bytes + c.spare_bytes)) % 512, 0u);
  UseGeometry(bbmtest::Geometry::With(32, c.pages, c.main_bytes, c.spare_bytes, 8, 4));
  cfg.fpga.version = 0xF117;
  cfg.fpga.revision = 2;
  cfg.host.paging_mode = 4;
  NarrowMaps(0, 24);
  MakeImage(24);
  PoweredJob();
  ASSERT_TRUE(Erase().ok());
  sim::OpResult r = Program(0, 24);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_FALSE(prog().GetFpga().GetStream()->RingOps().empty());
  r = Verify(0, 24);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d)
    for (u32 b = 0; b < 24; ++b) EXPECT_TRUE(Holds(d, b, b));
}

INSTANTIATE_TEST_SUITE_P(Engine, SuperBoostUnits,
                         ::testing::Values(UnitCase{"Page4096Plus224", 8, 4096, 224},
                                           UnitCase{"FourPageBlocks", 4, 2048, 64}),
                         [](const ::testing::TestParamInfo<UnitCase>& i) {
                           return std::string(i.param.name);
                         });

struct SchemeCase {
  const char* name;
  Twist twist;
  const char* error;
  const char* trace;  // a debug line before the error, or ""
};

class SuperBoostScheme : public SuperBoostJob, public ::testing::WithParamInterface<SchemeCase> {};

// Schemes whose data the ring cannot carry end the pass before any page.
TEST_P(SuperBoostScheme, IncompatibleSchemeEndsThePass) {
  const SchemeCase& c = GetParam();
  UseScheme(c.twist, 0, 0);
  PoweredJob();
  sim::ClearDebugLines();
  sim::OpResult r = Program(0, kBlocks);
  EXPECT_EQ(ErrorOf(r), c.error);
  if (*c.trace) {
    EXPECT_TRUE(sim::DebugContains(c.trace));
  }
  EXPECT_TRUE(Stream().RingOps().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, SuperBoostScheme,
    ::testing::Values(
        SchemeCase{"ShortPage", Twist::SHORT_PAGE, "553 SB des not support  partial page yet\n", ""},
        SchemeCase{"OwnSharedBuffer", Twist::OWN_SHARED_BUFFER, "553 buf_p != data_pp[0]",
                   "This special BBM might can't run with SB\n"},
        SchemeCase{"PerSocketIgnoresTheProbe", Twist::PER_SOCKET_OWN,
                   "552 SB not compatible with this BBM\n", "blk_idx = #0 page_idx = #0 i = 0x0\n"}),
    [](const ::testing::TestParamInfo<SchemeCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace enginetest
