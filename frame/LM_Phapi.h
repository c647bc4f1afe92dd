// Platform services of the module: the registered host interface, the
// programmer's socket and control registers, the controller board type and
// FPGA access wait states, per-socket failure records, the aligned buffer
// pool that holds the engine, hardware layer and bad-block scheme objects,
// event-log posting, error raising, malloc tracking and init callbacks.
//
// One global instance, theLM_Phapi; most state is static. Everything is
// unguarded: the module runs in one process.
//
// theLM_Phapi and every static here are constant-initialised, so the static
// initialisers of other source files (scheme registrations) can use them in
// any link order.
#pragma once
#include <cstddef>

#include "frame/AlgorithmTypes.h"
#include "platform/FlashProgAPI.h"
#include "platform/hwreg.h"
#include "platform/types.h"

class BadBlockMgr;
class KVAlgorithm;

constexpr int MAX_SOCKET_NUM = 4;

class LM_Phapi {
 public:
  // Failure record of one DUT: the failing operation and address.
  struct SKT_FAIL_STATUS {
    u32 op;  // AlgorithmTypes::DEV_OP_E
    u64 value;
  };

  // One malloc tracking record; the file name keeps its first
  // kMallocFileChars characters and is always terminated.
  static constexpr unsigned kMallocFileChars = 100;
  struct MALLOC_REC {
    void* p;
    u32 line;
    char file[kMallocFileChars + 1];
  };
  struct MALLOC_INFO {
    MALLOC_REC** recs;
    u16 count;
  };

  // The pool holds objects with pointer members, so it doubles on 64-bit
  // hosts; the granule is 8 because those objects hold 64-bit members.
  static constexpr unsigned kPsHeapSize = sizeof(void*) > 4 ? 28672u : 14336u;
  static constexpr unsigned kPsElements = 14;
  static constexpr unsigned kPsGranule = 8;
  static constexpr unsigned kMaxInitCallbacks = 10;
  static constexpr unsigned kPrintfBufSize = 1000;
  // Characters per event-log line.
  static constexpr unsigned kEvtLogSlice = 85;

  constexpr LM_Phapi()
      : m_SavedWaitStates(8),
        m_BoardType(0),
        m_SktCtrlReg_p(),
        m_CtrlReg_p(),
        m_OscReg_p(),
        m_OscFreqReg_p(),
        m_NandModeReg_p(),
        m_FPGAVerReg_p(),
        m_ScopePinReg_p(),
        m_SingleSktBase(),
        m_GangSktBase(),
        m_CompValueReg_p(),
        m_CompMaskReg_p(),
        m_bDebugToEventLog(false),
        m_SktFailStatus{{AlgorithmTypes::DEV_OP_NONE, 0},
                        {AlgorithmTypes::DEV_OP_NONE, 0},
                        {AlgorithmTypes::DEV_OP_NONE, 0},
                        {AlgorithmTypes::DEV_OP_NONE, 0}} {}

  // Keeps the host interface (null is ignored) and initialises once.
  void LMRegisterAPI(FlashProgAPI* p);
  // One-time set-up from the registered host; does nothing without one.
  void Initialize();
  // Records the job's bad-block scheme (its base Initialize calls this).
  static void RegisterAPI(BadBlockMgr* p) { m_BBMgr_p = p; }

  // Last-in-first-out pool. Null when the request cannot be served (the
  // error is raised first; without a host it is only printed).
  static void* AlignedBufGet(unsigned size);
  // Releases the most recent allocation; p is not examined.
  static void AlignedBufFree(void* p);

  // Bits 15..12 of the socket register (bit i = DUT i+1).
  u16 ActiveDUTMaskGet();
  // The same bits in socket order (DUT 1 is bit 3).
  u16 ActiveSocketMaskGet();
  // Read DUT (1..4) through dut; true when single-socket mode is on.
  bool ActiveReadDUTGet(u16* dut);
  // As ActiveReadDUTGet, storing the socket number 5 - DUT.
  bool ActiveReadSocketGet(u16* skt);

  void SetGangSktMode(u16 mask);
  void SetSingleSktMode(u16 dut);
  // ws 0..15, or -1 for the wait states found at initialisation.
  void SetFPGAAccessWS(int ws);
  void SetNandLegacyMode(bool on);
  void EnableHWByteSwap(bool on);
  void EnableAddressShift(bool on);
  void Set32BitAddressShift(int mode);
  void SetGNGWSBit(bool on);
  void ScopePinSet(bool on);
  void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E f);

  u16 FPGAVerGet();
  vu16_p SingleSktBaseAddrGet() const { return m_SingleSktBase; }
  vu16_p GangSktBaseAddrGet() const { return m_GangSktBase; }

  // Raises through the host, which does not return; without a host prints
  // the error to the debug channel and returns.
  void ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text);

  // Only bits 3..0 of mask name DUTs.
  void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 mask, u64 value);
  void SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, u64& value);
  void SocketFailStatusClear();

  // Milliseconds from the microsecond clock, monotonic across its wrap.
  u32 ClockMS();
  // Appends a callback run at the end of Initialize.
  void InitCallbackSet(void (*cb)());

  u32 m_SavedWaitStates;
  u32 m_BoardType;  // 0 none, 1 FPGA on chip select 3, 2 on chip select 0
  vu16_p m_SktCtrlReg_p;
  vu16_p m_CtrlReg_p;
  vu32_p m_OscReg_p;
  vu32_p m_OscFreqReg_p;
  vu16_p m_NandModeReg_p;
  vu32_p m_FPGAVerReg_p;
  vu16_p m_ScopePinReg_p;
  vu16_p m_SingleSktBase;
  vu16_p m_GangSktBase;
  vu16_p m_CompValueReg_p;
  vu16_p m_CompMaskReg_p;
  bool m_bDebugToEventLog;
  SKT_FAIL_STATUS m_SktFailStatus[MAX_SOCKET_NUM];

  static bool m_initialized;
  static FlashProgAPI* m_flashapi_p;
  static BadBlockMgr* m_BBMgr_p;
  static KVAlgorithm* m_KVAlg_p;

  alignas(8) static u8 PsHeapBuff[kPsHeapSize];
  static u8* pPsElements[kPsElements];
  static int pPSCurPtrNum;

  static void (*InitializeCallBacks[kMaxInitCallbacks])();
  static unsigned nNumInitCB;

  static MALLOC_INFO MallocInfo;
  static const char* SFDebugMsg;
  static char PrintfBuf[kPrintfBufSize];

  static u32 m_LastClockUs;
  static u32 m_ClockWrapMs;
};

extern LM_Phapi theLM_Phapi;

// Free-function access to theLM_Phapi. With a registered host each runs
// Initialize first when that has not happened yet; without one the register
// wrappers return 0 or a null handle and nothing calls the host.
extern "C" {
// The module's usual way to raise an error; does not return with a host.
// Assertions use code 32 and a text "assert failed: <expression>".
void ExcErrorMsg(unsigned code, unsigned short line, const char* file, const char* text);
u16 ActiveDUTMaskGet();
u16 ActiveSocketMaskGet();
void ScopePinSet(bool on);
}  // extern "C"
// The two socket port handles are register-handle objects, not C types, so
// their wrappers have C++ linkage.
vu16_p SingleSktBaseAddrGet();
vu16_p GangSktBaseAddrGet();
extern "C" {
int SysEvtChk();
// Posts text to the host's event log, one line per piece and at most 85
// characters per line. Null posts nothing.
void Post2EvtLog(const char* text);
int fc_printf(const char* fmt, ...) PRINTF_LIKE(1, 2);
void AddMallocInfo(void* p, u32 line, const char* file);
void RemoveMallocInfo(void* p);
void DumpMallocInfo();
}
