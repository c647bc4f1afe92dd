/*
 * Builds the simulated programmer, registers its host and only then creates the hardware API
 * object, which the destructor deletes while the programmer still exists. Operations go through
 * the host's Run. Errors raised inside one come back in its OpResult, which ExpectError checks.
 */
#include "tests/hw/HwBench.h"

#include "sim/Checker.h"

namespace hwtest {

sim::Config MakeConfig(FpgaKind kind, bool ce_switch) {
  sim::Config cfg = sim::Config::Default();
  cfg.fpga.version = kind.version;
  cfg.fpga.revision = kind.revision;
  cfg.adapter.ce_switch = ce_switch;
  return cfg;
}

Bench::Bench(const sim::Config& cfg) : ce_switch(cfg.adapter.ce_switch) {
  m_prog = std::make_unique<sim::Programmer>(cfg);
  theLM_Phapi.LMRegisterAPI(&host());
  m_api = NANDHardwareAPI::CreateObj();
}

Bench::~Bench() {
  if (m_api) m_api->DeleteObj();
}

sim::OpResult Bench::Init() {
  return host().Run(AlgorithmTypes::DEV_OP_NONE,
                    [this] { return m_api->Initialize(&host(), ce_switch); });
}

sim::OpResult Bench::Run(const std::function<void()>& fn) {
  return host().Run(AlgorithmTypes::DEV_OP_NONE, [&fn] {
    fn();
    return 0;
  });
}

void Bench::InitWithoutSelfTest() {
  const hw::BusAddr aux = sim::addr::ResourceAddr(HW_RES_AUX);
  // One bit stays at 1 whatever is written, so the register test fails with code 7. The hook is
  // removed before the error is checked, which leaves the register usable for the test.
  bus().StuckBits(aux, 0x1, 0x1);
  sim::OpResult r = Init();
  bus().ClearHook(aux);
  ExpectError(r, 32, "FPGARegisterTest failed - code 7");
}

void ExpectError(const sim::OpResult& r, u32 code, const char* text) {
  ASSERT_TRUE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.error.code, code);
  EXPECT_EQ(r.error.file, "NANDAPI");
  if (text) {
    EXPECT_TRUE(r.error.has_text);
    EXPECT_EQ(r.error.text, text);
  } else {
    EXPECT_FALSE(r.error.has_text) << r.error.text;
  }
}

}  // namespace hwtest
