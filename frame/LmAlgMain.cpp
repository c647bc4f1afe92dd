/*
 * Creates the engine, passes its root view to the host by signal exchange and destroys it on
 * request. The process entry runs straight into LmAlgInit, which builds the engine before it
 * listens, answers one well-formed connect signal, then loops for good on whatever arrives. The
 * local pointer alg is the state that links the two phases: null means creation failed or the
 * engine is already destroyed.
 */
#include "frame/LmAlgMain.h"

#include "AlgoSignature.h"  // generated: ALGO_SIGNATURE_DIGITS
#include "engine/StdNand.h"
#include "frame/DeviceDef.h"

// ------------------------------------------------------------------ records

#define LM_CONFIG_TEXT                                            \
  "OSE_LM_IDENTITY=5A4B5750\n"                                    \
  "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n" \
  "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"       \
  "OSE_LM_POOL_SIZE=0x8000\n"                                     \
  "OSE_LM_SUPERVISOR_MODE=YES\n"                                  \
  "OSE_LM_MAIN_NAME=5A4B5750\n"                                   \
  "OSE_LM_MAIN_STACK_SIZE=0x1000\n"                               \
  "OSE_LM_MAIN_PRIORITY=20\n"
// The assert fails the build when an edit changes the text's length. The stored text_length also
// leaves out the terminator.
static_assert(sizeof(LM_CONFIG_TEXT) - 1 == 270, "the load-module text is 270 bytes");

// No code reads these two records; "used" and their own sections keep them
// in the image for the loader and the host.
namespace lm_image {

__attribute__((section("lm_configuration"), used))
const LM_CONFIGURATION lm_configuration = {
    0x2BAD4ADA, 0x1000, sizeof(LM_CONFIG_TEXT) - 1, {0, 0}, &lm_configuration, {0, 0, 0},
    "OSE load module", LM_CONFIG_TEXT};

#if defined(__clang__)
#define ALGO_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
#define ALGO_COMPILER "GCC " __VERSION__
#else
#define ALGO_COMPILER "unknown"
#endif

// Adjacent literals join into one string, which must fit text[1012] with its terminator, so 1011
// characters is the limit before the build fails.
__attribute__((section("algo_signature"), used))
const ALGO_SIGNATURE algo_signature = {
    "Tarnwell Corporation Algorithm",
    "OS=OSE 4.3.1\n"
    "Compiler=" ALGO_COMPILER "\n"
    "Builddate=" __DATE__ " " __TIME__ "\n"
    "Encryption=1\n"
    "Signature=" ALGO_SIGNATURE_DIGITS};

}  // namespace lm_image

const LM_PROCESS_DESC lm_process = {"lm_alg_main", lm_alg_main, 4000, 13};

// ---------------------------------------------------------------- start-up

KVAlgorithm* AlgoCreate() {
  // The records are constant apart from _parms; the engine only reads them,
  // through the pointer types the host interface prescribes.
  StdNand* obj = StdNand::CreateObj(
      &devdef::_parms, const_cast<DEVPINS*>(devdef::_pins),
      const_cast<DEVSECTORS*>(devdef::_sects), const_cast<StdNandParamsPins*>(&devdef::alg_params),
      0, 0, 0, 0, 0, false);
  // The conversion runs through FlashAlg to its KVAlgorithm base, the view the host receives and
  // AlgorithmDestruct later takes.
  if (!obj) return nullptr;
  return static_cast<FlashAlg*>(obj);
}

void lm_alg_main() { LmAlgInit(); }

void LmAlgInit() {
  static const rtos::SIGSELECT kConnectOnly[] = {1, ALG_CONNECT_SIG};
  static const rtos::SIGSELECT kAny[] = {0};

  KVAlgorithm* alg = AlgoCreate();
  if (!alg) {
    // Without an engine the connect signal gets no answer, but control still reaches the loop
    // below, so a destroy request is acknowledged.
    dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
  } else {
    SIGNAL* sig;
    for (;;) {
      // Only signal 3 is accepted here; a destroy signal that arrives early stays queued for the
      // second loop.
      sig = rtos::Receive(kConnectOnly);
      // Word 1 must lie inside the buffer before it is read.
      if (rtos::SigSize(&sig) >= sizeof(ALG_CONNECT_REQ)) break;
      dbgprintf("LmAlgInit(): Received unknown signal\n");
      rtos::FreeBuf(&sig);
    }
    dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
    alg->ProgApiPtrSet(sig->connect_req.api);

    SIGNAL* reply = rtos::Alloc(sizeof(ALG_CONNECT_RSP), ALG_CONNECT_SIG);
    reply->connect_rsp.alg = alg;
    rtos::Send(&reply, rtos::Sender(&sig));
    dbgprintf("LmAlgInit():  Sent ptr to KVAlgorithm.\n");
    // Freed only now because Sender needs the request buffer to address the reply.
    rtos::FreeBuf(&sig);
  }

  for (;;) {
    SIGNAL* sig = rtos::Receive(kAny);
    if (sig->sig_no == ALG_DESTROY_SIG) {
      // A repeated signal 4 finds alg null, skips the destruction and is still answered.
      if (alg) {
        KVAlgorithm::AlgorithmDestruct(alg);
        alg = nullptr;
      }
      SIGNAL* reply = rtos::Alloc(ALG_DESTROY_RSP_SIZE, ALG_DESTROY_SIG);
      rtos::Send(&reply, rtos::Sender(&sig));
    } else {
      dbgprintf("LmAlgInit(): Received unknown signal\n");
    }
    rtos::FreeBuf(&sig);
  }
}
