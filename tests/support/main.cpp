// Common main of every test executable. Its listener resets the simulator
// before each test and, after it, tears the RTOS shim down (no thread outlives
// its test) and fails the test on any checker entry it did not expect.
#include <gtest/gtest.h>

#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/Cpu.h"
#include "sim/Rtos.h"

namespace {

class CheckerListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    sim::checker::Reset();
    sim::Clock::Reset();
    sim::CpuReset();
    sim::ClearDebugLines();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    sim::RtosTeardown();
    for (const sim::Violation& v : sim::checker::Verdict())
      ADD_FAILURE() << "unexpected checker entry: " << sim::checker::Format(v);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CheckerListener);
  return RUN_ALL_TESTS();
}
