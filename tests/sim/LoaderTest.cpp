// The host-side loader: what it reports when the module cannot answer, and
// how it ends the module process.
#include <gtest/gtest.h>

#include "frame/KVAlgorithm.h"
#include "sim/Host.h"
#include "sim/Loader.h"
#include "sim/Programmer.h"
#include "sim/Rtos.h"
#include "tests/frame/FakeHost.h"
#include "tests/support/RamBus.h"

namespace {

// A host other than the simulated one: the loader catches the error itself.
TEST(Loader, ErrorRaisedInTheHandshakeEndsTheModuleAndIsReported) {
  test::RamBus bus;  // no chip select maps the FPGA: board type 0
  test::FakeHost host;
  host.throw_errors = true;
  sim::Loader loader(&host);
  sim::LoadResult r = loader.Load();
  EXPECT_EQ(r.kind, sim::LoadResult::kErrorRaised);
  EXPECT_EQ(r.error.code, 37u);
  EXPECT_EQ(r.message, "unable to determine Controller Board type");
  EXPECT_EQ(loader.Algorithm(), nullptr);
  EXPECT_EQ(sim::StateOf(loader.Process()), sim::ProcState::Ended);

  // Nothing answers any more; the loader says so instead of waiting.
  sim::LoadResult d = loader.Destroy();
  EXPECT_EQ(d.kind, sim::LoadResult::kRefused) << d.message;
}

TEST(Loader, LoadsOncePerProcessAndUnloadEndsTheModule) {
  sim::Programmer prog;
  sim::Loader loader(prog);
  ASSERT_TRUE(loader.Load().ok());
  ASSERT_NE(loader.Algorithm(), nullptr);
  EXPECT_EQ(sim::NameOf(loader.Process()), "lm_alg_main");

  sim::LoadResult again = loader.Load();
  EXPECT_EQ(again.kind, sim::LoadResult::kRefused);

  loader.Unload();
  EXPECT_EQ(sim::StateOf(loader.Process()), sim::ProcState::Ended);
  EXPECT_EQ(loader.Algorithm(), nullptr);
}

}  // namespace

namespace {

TEST(Loader, BoardWithoutTheFpgaChipSelectEndsTheHandshakeWithError37) {
  sim::Config cfg = sim::Config::Default();
  cfg.board.type = 0;
  sim::Programmer prog(cfg);
  sim::Host& host = prog.GetHost();
  sim::Loader loader(prog);
  sim::LoadResult r = loader.Load();
  EXPECT_EQ(r.kind, sim::LoadResult::kErrorRaised);
  EXPECT_EQ(r.error.code, 37u);
  EXPECT_EQ(r.message, "unable to determine Controller Board type");
  ASSERT_EQ(host.ProcessErrors().size(), 1u);
  EXPECT_EQ(host.ProcessErrors()[0].process, "lm_alg_main");
}

}  // namespace
