/*
 * Carries one engine through a host job. The constructor prepares the config and the static engine
 * state, Start builds the programmer and creates the engine as a host operation, and Stop takes
 * both down in reverse order. A non-null m_prog means a job is open, so host() and prog() are
 * valid only between StartHost and Stop.
 */
#include "tests/schemes/kit/EngineFixture.h"

#include <algorithm>

#include "frame/LM_Phapi.h"
#include "sim/Rtos.h"

namespace enginetest {

EngineTest::EngineTest() : cfg(sim::Config::Default()) {
  Set("Bad block handling type", 1);
  // Each test starts as a freshly loaded module, also when the whole
  // executable runs in one process.
  StdNand::bDisable_SB = false;
  // The table and the flag are static members of StdNand, so values changed by one test would
  // otherwise reach the next.
  static const u16 kLoaded[StdNand::SPECIAL_BBMARK_CODES] = {2, 0, 0, 0, 0, 0, 15};
  std::copy(kLoaded, kLoaded + StdNand::SPECIAL_BBMARK_CODES, StdNand::default_BBmark_16bitsmallpage);
}

void EngineTest::StartHost() {
  m_prog.reset(new sim::Programmer(cfg));
  theLM_Phapi.LMRegisterAPI(&host());
}

void EngineTest::Start() {
  StartHost();
  // Creation goes through Run so that an error raised in it ends up in r; a null engine returns 1.
  sim::OpResult r = Run([&] {
    eng = Create();
    return eng ? 0 : 1;
  });
  ASSERT_TRUE(r.ok()) << r.Describe();
  view()->ProgApiPtrSet(&host());
}

StdNand* EngineTest::Create() {
  DEVPINS* pins = rec.pins.data();
  DEVSECTORS* sects = rec.sects ? rec.sects : const_cast<DEVSECTORS*>(devdef::_sects);
  // Tested before otp because this overload takes both; otp may still be null here.
  if (rec.dies)
    return StdNand::CreateObj(&rec.parms, pins, sects, &rec.params, rec.otp, rec.dies, 0, 0, 0,
                              0, 0, false);
  if (rec.otp)
    return StdNand::CreateObj(&rec.parms, pins, sects, &rec.params, rec.otp, 0, 0, 0, 0, 0,
                              false);
  return StdNand::CreateObj(&rec.parms, pins, sects, &rec.params, 0, 0, 0, 0, 0, false);
}

void EngineTest::Destroy() {
  if (!eng) return;
  KVAlgorithm::AlgorithmDestruct(view());
  eng = nullptr;
}

void EngineTest::TearDown() { Stop(); }

void EngineTest::Stop() {
  // Makes a second call harmless, as when a test calls Stop itself and TearDown follows.
  if (!m_prog) return;
  Destroy();
  EXPECT_EQ(PoolLive(), 0) << "pool entries left";
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty()) << "host memory leaked";
  m_prog.reset();
}

sim::OpResult EngineTest::Run(const std::function<int()>& fn, AlgorithmTypes::DEV_OP_E op) {
  return host().Run(op, fn);
}

sim::OpResult EngineTest::Initialize() {
  return Run([&] {
    view()->Initialize();
    return 0;
  });
}

int EngineTest::PoolLive() { return LM_Phapi::pPSCurPtrNum; }

std::string ErrorOf(const sim::OpResult& r) {
  if (!r.error_raised) return "";
  return std::to_string(r.error.code) + (r.error.has_text ? " " + r.error.text : "");
}

int DebugIndex(const std::string& text, int from) {
  std::vector<std::string> lines = sim::DebugLines();
  for (int i = from < 0 ? 0 : from; i < (int)lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return -1;
}

}  // namespace enginetest
