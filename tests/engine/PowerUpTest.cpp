// Power-up, power-down and the ID checks on the simulated programmer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/NandFault.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/PowerFixture.h"

namespace enginetest {
namespace {

using sim::HwOp;

// Host calls of the kinds a test follows, with their first two arguments.
std::vector<std::vector<u32>> HostCalls(sim::Host& h, std::vector<HwOp> kinds) {
  std::vector<std::vector<u32>> v;
  for (const sim::HwCall& c : h.HwCalls())
    if (std::find(kinds.begin(), kinds.end(), c.op) != kinds.end())
      v.push_back({(u32)c.op, c.args[0], c.args[1]});
  return v;
}

std::vector<u32> Call(HwOp op, u32 a0, u32 a1 = 0) { return {(u32)op, a0, a1}; }

// The command bytes of a reset as ResetDie sends them: FFh and its status
// poll, then read mode at block 0, page 0 (status poll, 00h and address,
// status poll, 00h again).
const std::vector<u16> kReset = {0xFF, 0x70, 0x70, 0x00, 0x70, 0x00};

void Append(std::vector<u16>& v, const std::vector<u16>& more) {
  v.insert(v.end(), more.begin(), more.end());
}

class PowerUpJob : public PowerTest {};

// This build's device: marks 0x00 on socket 2 in page 0 of blocks 5 and 17.
TEST_F(PowerUpJob, ScansEveryBlockAndHandsTheFactoryMarksToTheScheme) {
  Mark(2, 5);
  Mark(2, 17);
  StartJob();
  TraceOn();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  prog().GetTrace().Stop();

  // Supplies in the device's order, WP low before them and high after, the
  // device I/O on last.
  EXPECT_EQ(HostCalls(host(), {HwOp::SupplyA, HwOp::SupplyB, HwOp::SupplyC, HwOp::DeviceIoEnable}),
            (std::vector<std::vector<u32>>{Call(HwOp::SupplyA, 330, 0), Call(HwOp::SupplyC, 300, 0),
                                           Call(HwOp::SupplyB, 800, 1),
                                           Call(HwOp::DeviceIoEnable, 1)}));
  std::vector<std::vector<u32>> wp;
  for (const sim::HwCall& c : host().HwCalls()) {
    if (c.op == HwOp::HostPinSet && c.args[0] == PIN_WP) wp.push_back(Call(c.op, c.args[1]));
    if (c.op == HwOp::SupplyB || c.op == HwOp::DeviceIoEnable) wp.push_back(Call(c.op, c.args[0]));
    if (c.op == HwOp::BadBlockMemOp) wp.push_back(Call(c.op, c.args[0]));
  }
  EXPECT_EQ(wp, (std::vector<std::vector<u32>>{
                    Call(HwOp::HostPinSet, PIN_LOW), Call(HwOp::SupplyB, 800),
                    Call(HwOp::HostPinSet, PIN_HIGH), Call(HwOp::DeviceIoEnable, 1),
                    Call(HwOp::BadBlockMemOp, 0), Call(HwOp::BadBlockMemOp, 1)}));

  // One reset; 256 ID rounds; the reset that closes the ID loop and the one
  // that opens the scan; one ID check and two mark reads per block; the
  // reset that closes the scan and the last one.
  std::vector<u16> want = kReset;
  for (int i = 0; i < 256; ++i) want.push_back(0x90);
  Append(want, kReset);
  Append(want, kReset);
  for (int b = 0; b < 1024; ++b) Append(want, {0x90, 0x00, 0x30, 0x70, 0x00, 0x00, 0x30, 0x70, 0x00});
  Append(want, kReset);
  Append(want, kReset);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(Commands(d), want) << "DUT " << d + 1;

  // The mark reads of block 5 address column 2048 of pages 0 and 1.
  std::vector<std::vector<u16>> reads;
  std::vector<sim::NandCycle> cyc = Cycles(2);
  for (size_t i = 0; i + 5 < cyc.size(); ++i) {
    if (cyc[i].kind != sim::CycleKind::CMD || cyc[i].value != 0x00 ||
        cyc[i + 5].kind != sim::CycleKind::CMD || cyc[i + 5].value != 0x30)
      continue;
    std::vector<u16> a;
    for (size_t k = i + 1; k < i + 5; ++k) a.push_back(cyc[k].value);
    if ((a[2] | a[3] << 8) / 64 == 5) reads.push_back(a);
  }
  EXPECT_EQ(reads, (std::vector<std::vector<u16>>{{0x00, 0x08, 0x40, 0x01}, {0x00, 0x08, 0x41, 0x01}}));

  for (u32 b = 0; b < 1024; ++b) EXPECT_EQ(BadOn(b), b == 5 || b == 17 ? 0x04 : 0) << "block " << b;
  EXPECT_EQ(Logged("StdNand::IDCheckLoop: count = 256"), 1u);
  EXPECT_EQ(Logged("Skt4 bad blocks= < 0>"), 1u);
  EXPECT_EQ(Logged("Skt3 bad blocks= < 0>"), 1u);
  EXPECT_EQ(Logged("Skt2 bad blocks= < 2> 5, 17,"), 1u);
  EXPECT_EQ(Logged("Skt1 bad blocks= < 0>"), 1u);
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(DebugIndex("read 0x"), -1);
}

// Replaces bytes of the ID a device answers: the n-th read (0 = every read),
// bytes from index first on.
struct IdBytes : sim::NandFault {
  IdBytes(u64 n, u32 first, std::vector<u8> bytes) : at(n), from(first), with(std::move(bytes)) {}
  bool OnIdRead(u64 n, std::vector<u8>& id) override {
    if (at && n != at) return false;
    for (size_t i = 0; i < with.size(); ++i) id[from + i] = with[i];
    return true;
  }
  u64 at;
  u32 from;
  std::vector<u8> with;
};

TEST_F(PowerUpJob, IdFailureInTheLoopFailsTheSocketAndThePowerUpGoesOn) {
  UseSmallDevice();
  cfg.sockets[3].faults.push_back(std::make_shared<IdBytes>(1, 0, std::vector<u8>{0x2C}));
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(FailReports(),
            (std::vector<FailReport>{{AlgorithmTypes::ID_CHECK, 0x08, 0, 0x0001}}));
  EXPECT_EQ(Logged("StdNand::IDCheckLoop(): failed on socket(s): 1, "), 1u);
  EXPECT_EQ(Logged("Skt1 bad blocks= <disabled> "), 1u);
  EXPECT_EQ(Logged("Skt4 bad blocks= < 0>"), 1u);
}

TEST_F(PowerUpJob, ClosedSafetyIdCheckSendsNoReadId) {
  UseSmallDevice();
  Set("forcely close safety ID check", 1);
  StartJob();
  TraceOn();
  ASSERT_TRUE(PowerUp().ok());
  for (int d = 0; d < 4; ++d) {
    std::vector<u16> c = Commands(d);
    EXPECT_EQ(std::count(c.begin(), c.end(), 0x90), 0) << "DUT " << d + 1;
    EXPECT_EQ(std::count(c.begin(), c.end(), 0x30), 64 * 2) << "DUT " << d + 1;
  }
}

TEST_F(PowerUpJob, SupplyCFirstWhenTheDeviceAsks) {
  UseSmallDevice();
  rec.parms.mode_flags |= MODEF_SUPPLY_C_FIRST;
  StartJob();
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_EQ(HostCalls(host(), {HwOp::SupplyA, HwOp::SupplyB, HwOp::SupplyC}),
            (std::vector<std::vector<u32>>{Call(HwOp::SupplyC, 300, 0), Call(HwOp::SupplyA, 330, 0),
                                           Call(HwOp::SupplyB, 800, 1)}));
}

// Socket 0 with 21 marked blocks (10..30): more than the 20 allowed.
TEST_F(PowerUpJob, SchemeRefusesASocketWithTooManyBadBlocks) {
  UseSmallDevice();
  for (u32 b = 10; b <= 30; ++b) Mark(0, b);
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  // The summary of socket 0 in comma-ended pieces, up to the next socket's.
  const std::vector<std::string>& log = EventLog();
  auto at = std::find_if(log.begin(), log.end(), [](const std::string& l) {
    return l.compare(0, 17, "Skt4 bad blocks= ") == 0;
  });
  std::string summary;
  for (; at != log.end() && at->compare(0, 4, "Skt3") != 0; ++at) {
    EXPECT_LE(at->size(), 85u) << *at;
    EXPECT_EQ(at->back(), ',') << *at;
    summary += *at;
  }
  std::string want = "Skt4 bad blocks= <21>";
  for (u32 b = 10; b <= 30; ++b) want += " " + std::to_string(b) + ",";
  EXPECT_EQ(summary, want);
  EXPECT_EQ(Logged("To many bad blocks on Skt4, need:22 blocks"), 1u);
  EXPECT_EQ(FailReports(),
            (std::vector<FailReport>{{AlgorithmTypes::READ, 0x01, 0, 1}}));
}

TEST_F(PowerUpJob, BlockZeroBadRefusesTheSocketAndNoSocketLeftIsAnError) {
  UseSmallDevice();
  for (int d = 0; d < 4; ++d) Mark(d, 0);
  StartJob();
  EXPECT_EQ(ErrorOf(PowerUp()), "553 unexpected number or position of bad blocks see eventlog");
  EXPECT_EQ(Logged("Block 0 is bad on Skt4"), 1u);
  EXPECT_EQ(Logged("Block 0 is bad on Skt1"), 1u);
  EXPECT_EQ(Fails().size(), 4u);
}

class IdCheck : public PowerTest {
 protected:
  void StartPowered() {
    StartJob();
    prog().PowerSockets();
    TraceOn();
  }
  size_t DataOuts(int dut) {
    size_t n = 0;
    for (const sim::NandCycle& c : Cycles(dut)) n += c.kind == sim::CycleKind::DOUT;
    return n;
  }
};

// This build answers 01 F1 80 1D; socket 0 answers 80 15 after the two words.
TEST_F(IdCheck, ExtraIdWordFailsWithItsIndexInTheAddress) {
  Set("extra ID: check extra IDs", 2);
  Set("extra ID: 1th ID value", 0x80);
  Set("extra ID: 2th ID value", 0x1D);
  cfg.sockets[0].faults.push_back(std::make_shared<IdBytes>(0, 2, std::vector<u8>{0x80, 0x15}));
  StartPowered();
  EXPECT_EQ(IDCheck().code, 1);
  EXPECT_EQ(FailReports(),
            (std::vector<FailReport>{{AlgorithmTypes::ID_CHECK, 0x01, 0xED01, 0x001D}}));
}

TEST_F(IdCheck, MakerDifferingOnOneSocketFailsItAndTheOthersAreCompared) {
  cfg.sockets[1].faults.push_back(std::make_shared<IdBytes>(0, 0, std::vector<u8>{0x2C}));
  StartPowered();
  EXPECT_EQ(IDCheck().code, 1);
  EXPECT_EQ(FailReports(),
            (std::vector<FailReport>{{AlgorithmTypes::ID_CHECK, 0x02, 0, 0x0001}}));
  EXPECT_EQ(DataOuts(1), 1u);  // the maker byte only
  EXPECT_GE(DataOuts(0), 2u);  // maker and device bytes (then the reset's status polls)
}

TEST_F(IdCheck, NoSocketLeftAnswersFalse) {
  for (int d = 0; d < 4; ++d)
    cfg.sockets[d].faults.push_back(std::make_shared<IdBytes>(0, 0, std::vector<u8>{0x2C}));
  StartPowered();
  EXPECT_EQ(IDCheck().code, 0);
  EXPECT_EQ(FailReports(),
            (std::vector<FailReport>{{AlgorithmTypes::ID_CHECK, 0x0F, 0, 0x0001}}));
}

class PowerDownJob : public PowerTest {};

// Block 200 gets a mark on socket 1 during the run.
TEST_F(PowerDownJob, RescanFailsTheSocketOfABlockThatTurnedBad) {
  StartJob();
  ASSERT_TRUE(PowerUp().ok());
  prog().Device(1)->Poke(200 * 64, 2048, {0x00});
  const size_t calls = host().HwCalls().size();
  sim::OpResult r = PowerDown();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Logged("Inconsistent Bad Block Info: Block 200 was 0x0, now it's 0x2\n"), 1u);
  EXPECT_EQ(FailReports(),
            (std::vector<FailReport>{{AlgorithmTypes::READ, 0x02, 0, 0}}));

  std::vector<std::vector<u32>> tail;
  for (size_t i = calls; i < host().HwCalls().size(); ++i) {
    const sim::HwCall& c = host().HwCalls()[i];
    if (c.op == HwOp::HostPinSet && c.args[0] == PIN_WP)
      tail.push_back(Call(c.op, PIN_WP, c.args[1]));
    else if (c.op == HwOp::SupplyA || c.op == HwOp::SupplyB || c.op == HwOp::SupplyC ||
             c.op == HwOp::DeviceIoEnable || c.op == HwOp::BadBlockMemOp)
      tail.push_back(Call(c.op, c.args[0], c.op == HwOp::DeviceIoEnable || c.op == HwOp::BadBlockMemOp ? 0 : c.args[1]));
  }
  EXPECT_EQ(tail, (std::vector<std::vector<u32>>{
                      Call(HwOp::BadBlockMemOp, 0), Call(HwOp::BadBlockMemOp, 1),
                      Call(HwOp::HostPinSet, PIN_WP, PIN_LOW), Call(HwOp::DeviceIoEnable, 0),
                      Call(HwOp::SupplyA, 0, 0), Call(HwOp::SupplyB, 0, 0),
                      Call(HwOp::SupplyC, 0, 1)}));
}

// The host powers down after any failed operation, a failed Initialize too.
TEST_F(PowerDownJob, AfterAFailedInitializeOnlyThePinsAndSuppliesGoOff) {
  cfg.host.settings.erase("Bad block handling type");
  Start();
  EXPECT_EQ(ErrorOf(Initialize()), "553 Missing parameter: Bad block handling type");
  sim::OpResult r = PowerDown();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(HostCalls(host(), {HwOp::SupplyA, HwOp::SupplyB, HwOp::SupplyC, HwOp::DeviceIoEnable}),
            (std::vector<std::vector<u32>>{Call(HwOp::DeviceIoEnable, 0), Call(HwOp::SupplyA, 0, 0),
                                           Call(HwOp::SupplyB, 0, 0), Call(HwOp::SupplyC, 0, 1)}));
}

struct RescanCase {
  const char* name;
  bool check_marks;  // "Check BB Marker In DataFile"
  bool stop;         // a stop request pending
};

void PrintTo(const RescanCase& c, std::ostream* os) { *os << c.name; }

class PowerDownSkip : public PowerTest, public ::testing::WithParamInterface<RescanCase> {};

TEST_P(PowerDownSkip, NoRescan) {
  UseSmallDevice();
  if (!GetParam().check_marks) Set("Check BB Marker In DataFile", 0);
  StartJob();
  ASSERT_TRUE(PowerUp().ok());
  prog().Device(1)->Poke(20 * 8, 2048, {0x00});
  if (GetParam().stop) host().SetStopFromCall(1);
  ASSERT_TRUE(PowerDown().ok());
  EXPECT_EQ(host().HwCount(HwOp::BadBlockMemOp), 2u);  // the power-up scan only
  EXPECT_TRUE(Fails().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerDownSkip,
                         ::testing::Values(RescanCase{"check off", false, false},
                                           RescanCase{"stop request", true, true}));

}  // namespace
}  // namespace enginetest
