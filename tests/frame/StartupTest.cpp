// The module's start-up on its own process: the two-signal handshake, the
// destroy signal, and the paths without an algorithm.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/StdNand.h"
#include "frame/LM_Phapi.h"
#include "frame/LmAlgMain.h"
#include "sim/Loader.h"
#include "sim/Programmer.h"
#include "sim/Rtos.h"
#include "tests/frame/DeleteProbe.h"

namespace {

// LineIndex and LineCount compare whole lines, so spacing, full stops and the newline in these
// texts have to match exactly.
const char kReceived[] = "LmAlgInit():  Received ptr to ProgAPI\n";
const char kSent[] = "LmAlgInit():  Sent ptr to KVAlgorithm.\n";
const char kUnknown[] = "LmAlgInit(): Received unknown signal\n";
const char kNoAlg[] = "LmAlgInit():  Unable to create algorithm.\n";

// Position of the n-th (0-based) debug line equal to text, or -1.
int LineIndex(const std::string& text, int nth = 0) {
  std::vector<std::string> lines = sim::DebugLines();
  // nth goes down only on a matching line, because && stops before the decrement otherwise. With
  // nth 1, the first match lowers it to 0 and the second match is returned.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text && nth-- == 0) return (int)i;
  return -1;
}
int LineCount(const std::string& text) {
  std::vector<std::string> lines = sim::DebugLines();
  return (int)std::count(lines.begin(), lines.end(), text);
}

// The default simulated programmer: board type 1, four devices, its host.
class Startup : public ::testing::Test {
 protected:
  rtos::PROCESS StartModule() {
    return sim::StartProcess(lm_process.name, lm_process.entry, lm_process.stack_size,
                             lm_process.priority);
  }
  void SendConnect(rtos::PROCESS pid, u32 size = sizeof(ALG_CONNECT_REQ)) {
    SIGNAL* s = rtos::Alloc(size, ALG_CONNECT_SIG);
    // A shorter signal has no room for the pointer, and writing it would go past the end of the
    // buffer.
    if (size >= sizeof(ALG_CONNECT_REQ)) s->connect_req.api = &host;
    // Send passes the buffer on to the receiver, so s must not be used afterwards.
    rtos::Send(&s, pid);
  }
  SIGNAL* ReceiveConnectReply() {
    // The first element is the number of signal numbers that follow, not a signal number itself.
    static const rtos::SIGSELECT sel[] = {1, ALG_CONNECT_SIG};
    return rtos::Receive(sel);
  }

  sim::Programmer prog;
  // Initialised from prog, so it has to stay declared after it: members are initialised in order
  // of declaration.
  sim::Host& host = prog.GetHost();
};

TEST_F(Startup, ReplyCarriesTheEnginesRootViewToTheSender) {
  rtos::PROCESS pid = StartModule();
  SendConnect(pid);
  SIGNAL* r = ReceiveConnectReply();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(sim::SignalNumber(r), ALG_CONNECT_SIG);
  EXPECT_EQ(rtos::SigSize(&r), sizeof(ALG_CONNECT_RSP));
  EXPECT_EQ(rtos::Sender(&r), pid);

  // The pointer is copied out first, since r and its contents are gone after FreeBuf.
  KVAlgorithm* alg = r->connect_rsp.alg;
  rtos::FreeBuf(&r);
  StdNand* engine = dynamic_cast<StdNand*>(static_cast<FlashAlg*>(alg));
  ASSERT_NE(engine, nullptr);
  // What is sent must be the KVAlgorithm base of the engine. With several bases its address can
  // differ from the engine's own, so a plain cast through void* would not do.
  EXPECT_EQ(alg, static_cast<KVAlgorithm*>(static_cast<FlashAlg*>(engine)));
  EXPECT_EQ(alg->AlgoTypeGet(), (u32)AlgorithmTypes::ALGO_TYPE_STDNAND);

  // The host was handed to the engine and registered with LM_Phapi.
  EXPECT_EQ(LM_Phapi::m_flashapi_p, static_cast<FlashProgAPI*>(&host));
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_TRUE(host.ProcessErrors().empty());

  // The engine is built before the connect signal is taken, and the reply goes out last. The order
  // of the debug lines shows this.
  int ctor = LineIndex("StdNand CtorInit\n");
  int received = LineIndex(kReceived);
  int sent = LineIndex(kSent);
  EXPECT_GE(ctor, 0);
  EXPECT_GT(received, ctor);
  EXPECT_GT(sent, received);
  EXPECT_EQ(LineCount(kUnknown), 0);
  EXPECT_EQ(sim::StackOf(pid), 4000u);
  EXPECT_EQ(sim::PriorityOf(pid), 13u);
}

TEST_F(Startup, SignalSentBeforeTheConnectStaysQueuedThenCountsAsUnknown) {
  rtos::PROCESS pid = StartModule();
  SIGNAL* early = rtos::Alloc(8, 5);
  rtos::Send(&early, pid);
  SendConnect(pid);
  SIGNAL* r = ReceiveConnectReply();
  ASSERT_NE(r, nullptr);
  rtos::FreeBuf(&r);
  int sent = LineIndex(kSent);
  int unknown = LineIndex(kUnknown);
  // Needed because a missing line gives -1, which any unknown line found would exceed in the next
  // check.
  EXPECT_GE(sent, 0);
  EXPECT_GT(unknown, sent) << "signal 5 was taken before signal 3";
  EXPECT_EQ(sim::QueueLength(pid), 0u);
  EXPECT_EQ(sim::LiveSignals(), 0u) << "the module frees what it takes";
}

TEST_F(Startup, ConnectSignalTooShortForItsPointerIsIgnoredAndTheWaitGoesOn) {
  rtos::PROCESS pid = StartModule();
  // Four bytes hold only the signal number, so the module must not read a pointer from this
  // signal.
  SendConnect(pid, 4);
  SendConnect(pid);
  SIGNAL* r = ReceiveConnectReply();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->connect_rsp.alg->AlgoTypeGet(), (u32)AlgorithmTypes::ALGO_TYPE_STDNAND);
  rtos::FreeBuf(&r);
  // The short signal is reported as unknown directly before the good one is received, so the
  // module kept waiting instead of giving up.
  EXPECT_EQ(LineIndex(kUnknown), LineIndex(kReceived) - 1);
  EXPECT_EQ(LineCount(kReceived), 1);
  EXPECT_EQ(sim::LiveSignals(), 0u);
}

TEST_F(Startup, FirstDestroyFreesTheEngineInPlaceAndEveryDestroyIsAnswered) {
  sim::Loader loader(prog);
  ASSERT_TRUE(loader.Load().ok());
  StdNand* engine = dynamic_cast<StdNand*>(static_cast<FlashAlg*>(loader.Algorithm()));
  ASSERT_NE(engine, nullptr);
  // Set before Destroy, while the engine still exists, so that a delete of its address during the
  // tear-down is counted.
  test::DeleteWatch(engine);

  sim::LoadResult first = loader.Destroy();
  EXPECT_TRUE(first.ok()) << first.message;
  EXPECT_EQ(LineCount("StdNand dtor\n"), 1);
  EXPECT_EQ(LineCount("KVAlg Destruct: manual delete from LM_Phapi buffer\n"), 1);
  // The engine lives in LM_Phapi's buffer, which operator new never handed out. Its destructor
  // must run without its address reaching operator delete.
  EXPECT_EQ(test::WatchedDeletes(), 0) << "operator delete saw the pool's storage";

  // With the engine gone, a further destroy is still answered, but the destructor count has to
  // stay at 1.
  sim::LoadResult second = loader.Destroy();
  EXPECT_TRUE(second.ok()) << second.message;
  EXPECT_EQ(LineCount("StdNand dtor\n"), 1);
  EXPECT_EQ(LineCount(kUnknown), 0);

  // The engine's pool slot is the next one handed out.
  void* next = LM_Phapi::AlignedBufGet(8);
  // engine is compared only as an address here; the object behind it has been destroyed.
  EXPECT_EQ(next, (void*)engine);
  LM_Phapi::AlignedBufFree(next);
}

TEST_F(Startup, WithoutAnAlgorithmConnectIsUnansweredAndDestroyStillAnswered) {
  // Fill the pool so that the engine finds no room.
  int held = 0;
  while (held < 32 && LM_Phapi::AlignedBufGet(1024)) ++held;
  // Starting from an empty pool, 13 blocks of 1024 bytes take 13312, which fits even the
  // 14336-byte pool. The loop therefore ends at the limit on live allocations, with held at 13.
  ASSERT_GT(held, 0);

  sim::Loader loader(prog);
  sim::LoadResult load = loader.Load();
  EXPECT_EQ(load.kind, sim::LoadResult::kNoReply);
  EXPECT_NE(load.message.find("no reply"), std::string::npos) << load.message;
  EXPECT_EQ(loader.Algorithm(), nullptr);
  // The failure is reported first and the connect signal then counts as unknown, which is why the
  // loader gets no reply.
  EXPECT_EQ(LineIndex(kNoAlg), LineIndex(kUnknown) - 1);
  EXPECT_EQ(LineCount(kReceived), 0);
  EXPECT_EQ(LineCount("KVAlgorithm Constructed\n"), 0) << "nothing is built without storage";
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);

  sim::LoadResult destroy = loader.Destroy();
  EXPECT_TRUE(destroy.ok()) << destroy.message;  // a 4-byte signal 4
  // Destroy was answered although no engine was ever built, so no destructor may have run.
  EXPECT_EQ(LineCount("StdNand dtor\n"), 0);

  while (held-- > 0) LM_Phapi::AlignedBufFree(nullptr);
}

}  // namespace
