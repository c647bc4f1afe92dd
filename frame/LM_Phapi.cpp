#include "frame/LM_Phapi.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cpu.h"
#include "platform/rtos.h"

namespace {

const char kFile[] = "LM_Phapi";

// Socket register (host resource 6).
const u16 SKT_DUT_MASK = 0xF000;
const unsigned SKT_DUT_SHIFT = 12;
const u16 SKT_HW_BYTE_SWAP = 0x0800;
const u16 SKT_READ_DUT = 0x0300;
const unsigned SKT_READ_DUT_SHIFT = 8;
// Programmer control register (resource 5).
const u16 CTRL_GNG_WS = 0x0080;
const u16 CTRL_SINGLE_SKT = 0x0200;
const u16 CTRL_OSC_ENABLE = 0x1000;
// NAND mode register (resource 26).
const u16 NMODE_LEGACY = 0x0010;
const u16 NMODE_ADDR_SHIFT = 0x0002;
const u16 NMODE_ADDR_SHIFT32 = 0x0400;
// Oscillator registers (resources 8 and 21).
const u32 OSC_OFF = 0x80000000u;
const u32 OSC_FREQ_FIELD = 0x00FF0000u;
const unsigned OSC_FREQ_SHIFT = 16;
// Scope pin register.
const u16 SCOPE_PIN = 0x0080;

// MPC8xx memory controller: BRx at IMMR + 0x100 + 8x, ORx at + 0x104 + 8x.
// The FPGA sits at 0xFA400000 on the chip select whose BR shows it.
const u32 BR_BASE_TOP12 = 0xFA4;
const u32 OR_CYCLE_LEN = 0x000000F0u;
const unsigned OR_CYCLE_LEN_SHIFT = 4;
const u32 OR3_PATCH_BIT = 0x8000u;

u32 ImmrBase() { return ReadImmr() & 0xFFFF0000u; }
vu32_p MemCtrlBR(unsigned cs) { return hw::At<u32>(ImmrBase() + 0x100 + 8 * cs); }
vu32_p MemCtrlOR(unsigned cs) { return hw::At<u32>(ImmrBase() + 0x104 + 8 * cs); }

template <class T>
void BitsSet(hw::Ptr<T> reg, T bits, bool on) {
  if (on)
    *reg |= bits;
  else
    *reg &= (T)~bits;
}

// Frees the malloc tracking array at module unload. Constant-initialised
// like the array itself, so it outlives every dynamically initialised object.
struct MallocInfoRelease {
  constexpr MallocInfoRelease() {}
  ~MallocInfoRelease() {
    for (unsigned i = 0; i < LM_Phapi::MallocInfo.count; i++) std::free(LM_Phapi::MallocInfo.recs[i]);
    std::free(LM_Phapi::MallocInfo.recs);
    LM_Phapi::MallocInfo.recs = nullptr;
    LM_Phapi::MallocInfo.count = 0;
  }
};
NAND_CONSTINIT MallocInfoRelease s_MallocInfoRelease;

// With a registered host, runs the one-time set-up if it has not run yet.
// Without one nothing is initialised and false comes back.
bool WrapperInit() {
  if (!LM_Phapi::m_flashapi_p) return false;
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return true;
}

}  // namespace

// Constant-initialised: usable from any other file's static initialiser.
NAND_CONSTINIT LM_Phapi theLM_Phapi;

bool LM_Phapi::m_initialized = false;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
KVAlgorithm* LM_Phapi::m_KVAlg_p = nullptr;

alignas(8) u8 LM_Phapi::PsHeapBuff[LM_Phapi::kPsHeapSize];
u8* LM_Phapi::pPsElements[LM_Phapi::kPsElements];
int LM_Phapi::pPSCurPtrNum = 0;

void (*LM_Phapi::InitializeCallBacks[LM_Phapi::kMaxInitCallbacks])();
unsigned LM_Phapi::nNumInitCB = 0;

LM_Phapi::MALLOC_INFO LM_Phapi::MallocInfo = {nullptr, 0};
const char* LM_Phapi::SFDebugMsg = "Debug Messages in Eventlog";
char LM_Phapi::PrintfBuf[LM_Phapi::kPrintfBufSize];

u32 LM_Phapi::m_LastClockUs = 0;
u32 LM_Phapi::m_ClockWrapMs = 0;

void LM_Phapi::LMRegisterAPI(FlashProgAPI* p) {
  if (!p) return;
  m_flashapi_p = p;
  if (!m_initialized) Initialize();
}

void LM_Phapi::Initialize() {
  FlashProgAPI* api = m_flashapi_p;
  if (!api) return;

  m_SktCtrlReg_p = hw::At<u16>(api->HwResourceGet(HW_RES_SOCKET_REG));
  m_CtrlReg_p = hw::At<u16>(api->HwResourceGet(HW_RES_PROG_CTRL));
  m_NandModeReg_p = hw::At<u16>(api->HwResourceGet(HW_RES_NAND_MODE));
  m_FPGAVerReg_p = hw::At<u32>(api->HwResourceGet(HW_RES_FPGA_VERSION));
  m_ScopePinReg_p = hw::At<u16>((m_SktCtrlReg_p.addr() & 0xFFFF0000u) | 0x000Cu);
  m_SingleSktBase = api->SingleSocketBaseGet();
  m_GangSktBase = api->GangSocketBaseGet();
  m_CompValueReg_p = api->CompareValueRegGet();
  m_CompMaskReg_p = api->CompareMaskRegGet();
  m_OscReg_p = hw::At<u32>(api->HwResourceGet(HW_RES_OSC));
  m_OscFreqReg_p = hw::At<u32>(api->HwResourceGet(HW_RES_OSC_FREQ));

  if ((*MemCtrlBR(3) >> 20) == BR_BASE_TOP12) {
    m_BoardType = 1;
    m_SavedWaitStates = (*MemCtrlOR(3) & OR_CYCLE_LEN) >> OR_CYCLE_LEN_SHIFT;
  } else if ((*MemCtrlBR(0) >> 20) == BR_BASE_TOP12) {
    m_BoardType = 2;
    m_SavedWaitStates = (*MemCtrlOR(0) & OR_CYCLE_LEN) >> OR_CYCLE_LEN_SHIFT;
  } else {
    m_BoardType = 0;
    ExceptionThrow(37, __LINE__, kFile, "unable to determine Controller Board type");
    return;
  }

  u32 v = 0;
  if (api->SpecialFeatureGet(SFDebugMsg, &v)) m_bDebugToEventLog = v != 0;

  SocketFailStatusClear();
  m_initialized = true;

  for (unsigned i = 0; i < nNumInitCB; i++) {
    if (!InitializeCallBacks[i]) continue;
    dbgprintf("LM_Phapi: InitializeCallBack_%i\n", (int)i);
    InitializeCallBacks[i]();
  }
}

void* LM_Phapi::AlignedBufGet(unsigned size) {
  // With n live allocations entries 0..n are in use, entry n being the free
  // pointer; a new allocation needs entry n + 1.
  if (pPSCurPtrNum + 1 >= (int)kPsElements) {
    theLM_Phapi.ExceptionThrow(31, __LINE__, kFile, "too many elements allocated");
    return nullptr;
  }
  if (pPSCurPtrNum == 0) pPsElements[0] = PsHeapBuff;
  u8* start = pPsElements[pPSCurPtrNum];
  // In 64 bits, so that rounding a size near 4 GiB cannot wrap.
  u64 need = size ? size : 1;
  need = (need + kPsGranule - 1) & ~(u64)(kPsGranule - 1);
  u64 room = (u64)(PsHeapBuff + kPsHeapSize - start);
  if (need > room) {
    char text[48];
    std::snprintf(text, sizeof text, "unable to alloc %d bytes", (int)size);
    theLM_Phapi.ExceptionThrow(31, __LINE__, kFile, text);
    return nullptr;
  }
  pPSCurPtrNum++;
  pPsElements[pPSCurPtrNum] = start + (size_t)need;
  return start;
}

void LM_Phapi::AlignedBufFree(void*) {
  if (pPSCurPtrNum <= 0) {
    dbgprintf("LM_Phapi::AlignedBufFree: no live allocation\n");
    return;
  }
  pPSCurPtrNum--;
}

u16 LM_Phapi::ActiveDUTMaskGet() {
  if (!m_SktCtrlReg_p) return 0;
  return (u16)((*m_SktCtrlReg_p & SKT_DUT_MASK) >> SKT_DUT_SHIFT);
}

u16 LM_Phapi::ActiveSocketMaskGet() {
  u16 dut = ActiveDUTMaskGet();
  u16 skt = 0;
  for (unsigned i = 0; i < MAX_SOCKET_NUM; i++)
    if (dut & (1u << i)) skt |= (u16)(1u << (MAX_SOCKET_NUM - 1 - i));
  return skt;
}

bool LM_Phapi::ActiveReadDUTGet(u16* dut) {
  if (!m_SktCtrlReg_p || !m_CtrlReg_p) return false;
  if (dut) *dut = (u16)(((*m_SktCtrlReg_p & SKT_READ_DUT) >> SKT_READ_DUT_SHIFT) + 1);
  return (*m_CtrlReg_p & CTRL_SINGLE_SKT) != 0;
}

bool LM_Phapi::ActiveReadSocketGet(u16* skt) {
  u16 dut = 0;
  bool single = ActiveReadDUTGet(&dut);
  if (skt && dut) *skt = (u16)(MAX_SOCKET_NUM + 1 - dut);
  return single;
}

void LM_Phapi::SetGangSktMode(u16 mask) {
  if (mask > 15) {
    ExceptionThrow(39, __LINE__, kFile, nullptr);
    return;
  }
  if (!m_SktCtrlReg_p || !m_CtrlReg_p) return;
  *m_CtrlReg_p &= (u16)~CTRL_SINGLE_SKT;
  *m_SktCtrlReg_p = (u16)((*m_SktCtrlReg_p & ~SKT_DUT_MASK) | (mask << SKT_DUT_SHIFT));
}

void LM_Phapi::SetSingleSktMode(u16 dut) {
  if (dut > MAX_SOCKET_NUM) {
    ExceptionThrow(39, __LINE__, kFile, nullptr);
    return;
  }
  if (!m_SktCtrlReg_p || !m_CtrlReg_p) return;
  *m_CtrlReg_p |= CTRL_SINGLE_SKT;
  u16 v = (u16)(*m_SktCtrlReg_p & ~(SKT_DUT_MASK | SKT_READ_DUT));
  if (dut >= 1) v = (u16)(v | (1u << (11 + dut)) | ((dut - 1u) << SKT_READ_DUT_SHIFT));
  *m_SktCtrlReg_p = v;
}

void LM_Phapi::SetFPGAAccessWS(int ws) {
  if (m_BoardType != 1 && m_BoardType != 2) {
    ExceptionThrow(37, __LINE__, kFile, "unknown Controller Board type");
    return;
  }
  u32 value;
  if (ws == -1) {
    if (m_SavedWaitStates > 15) {
      ExceptionThrow(39, __LINE__, kFile, nullptr);
      return;
    }
    value = m_SavedWaitStates;
  } else {
    if (ws < 0 || ws > 15) {
      ExceptionThrow(39, __LINE__, kFile, nullptr);
      return;
    }
    value = (u32)ws;
  }
  vu32_p orx = MemCtrlOR(m_BoardType == 1 ? 3 : 0);
  *orx = (*orx & ~OR_CYCLE_LEN) | (value << OR_CYCLE_LEN_SHIFT);
  if (m_BoardType == 1 && (*orx & OR3_PATCH_BIT)) {
    dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
    *orx &= ~OR3_PATCH_BIT;
  }
}

void LM_Phapi::SetNandLegacyMode(bool on) {
  if (m_NandModeReg_p) BitsSet(m_NandModeReg_p, NMODE_LEGACY, on);
}

void LM_Phapi::EnableHWByteSwap(bool on) {
  if (m_SktCtrlReg_p) BitsSet(m_SktCtrlReg_p, SKT_HW_BYTE_SWAP, on);
}

void LM_Phapi::EnableAddressShift(bool on) {
  if (!m_SktCtrlReg_p || !m_NandModeReg_p) return;
  bool swapped = (*m_SktCtrlReg_p & SKT_HW_BYTE_SWAP) != 0;
  BitsSet(m_NandModeReg_p, NMODE_ADDR_SHIFT, swapped ? on : !on);
}

void LM_Phapi::Set32BitAddressShift(int mode) {
  if (!m_NandModeReg_p) return;
  *m_NandModeReg_p &= (u16)~(NMODE_ADDR_SHIFT32 | NMODE_ADDR_SHIFT);
  if (mode == 1)
    *m_NandModeReg_p |= NMODE_ADDR_SHIFT32;
  else if (mode == 0)
    *m_NandModeReg_p |= NMODE_ADDR_SHIFT;
}

void LM_Phapi::SetGNGWSBit(bool on) {
  if (m_CtrlReg_p) BitsSet(m_CtrlReg_p, CTRL_GNG_WS, on);
}

void LM_Phapi::ScopePinSet(bool on) {
  if (m_ScopePinReg_p) BitsSet(m_ScopePinReg_p, SCOPE_PIN, on);
}

void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E f) {
  if (!m_OscReg_p || !m_OscFreqReg_p || !m_CtrlReg_p) return;
  if (on) {
    *m_OscReg_p &= ~OSC_OFF;
    *m_OscFreqReg_p = (*m_OscFreqReg_p & ~OSC_FREQ_FIELD) | (((u32)f & 0xFFu) << OSC_FREQ_SHIFT);
    *m_CtrlReg_p |= CTRL_OSC_ENABLE;
  } else {
    *m_CtrlReg_p &= (u16)~CTRL_OSC_ENABLE;
    *m_OscReg_p |= OSC_OFF;
  }
}

u16 LM_Phapi::FPGAVerGet() {
  if (!m_FPGAVerReg_p) return 0;
  return (u16)(*m_FPGAVerReg_p & 0xFFFFu);
}

void LM_Phapi::ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text) {
  if (m_flashapi_p) {
    m_flashapi_p->ErrorRaise(code, line, file, text);
    return;
  }
  if (text)
    dbgprintf("Error at %s line %d: %s\n", file ? file : "", (int)line, text);
  else
    dbgprintf("Error at %s line %d\n", file ? file : "", (int)line);
}

void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 mask, u64 value) {
  for (unsigned i = 0; i < MAX_SOCKET_NUM; i++) {
    if (mask & (1u << i)) {
      m_SktFailStatus[i].op = (u32)op;
      m_SktFailStatus[i].value = value;
    }
  }
}

void LM_Phapi::SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, u64& value) {
  if (dut < 0 || dut >= MAX_SOCKET_NUM) {
    ExceptionThrow(32, __LINE__, kFile,
                   dut < 0 ? "assert failed: nDUT>=0" : "assert failed: nDUT<MAX_SOCKET_NUM");
    op = AlgorithmTypes::DEV_OP_NONE;
    value = 0;
    return;
  }
  op = (AlgorithmTypes::DEV_OP_E)m_SktFailStatus[dut].op;
  value = m_SktFailStatus[dut].value;
}

void LM_Phapi::SocketFailStatusClear() {
  for (SKT_FAIL_STATUS& s : m_SktFailStatus) {
    s.op = AlgorithmTypes::DEV_OP_NONE;
    s.value = 0;
  }
}

u32 LM_Phapi::ClockMS() {
  u32 now = rtos::UsClock();
  // 2^32 us, in whole milliseconds.
  if (now < m_LastClockUs) m_ClockWrapMs += 4294967u;
  m_LastClockUs = now;
  return now / 1000 + m_ClockWrapMs;
}

void LM_Phapi::InitCallbackSet(void (*cb)()) {
  if (nNumInitCB >= kMaxInitCallbacks) {
    dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
    return;
  }
  InitializeCallBacks[nNumInitCB++] = cb;
}

extern "C" {

void ExcErrorMsg(unsigned code, unsigned short line, const char* file, const char* text) {
  WrapperInit();
  theLM_Phapi.ExceptionThrow(code, line, file, text);
}

u16 ActiveDUTMaskGet() { return WrapperInit() ? theLM_Phapi.ActiveDUTMaskGet() : 0; }

u16 ActiveSocketMaskGet() { return WrapperInit() ? theLM_Phapi.ActiveSocketMaskGet() : 0; }

void ScopePinSet(bool on) {
  if (WrapperInit()) theLM_Phapi.ScopePinSet(on);
}

}  // extern "C"

vu16_p SingleSktBaseAddrGet() { return WrapperInit() ? theLM_Phapi.SingleSktBaseAddrGet() : vu16_p(); }

vu16_p GangSktBaseAddrGet() { return WrapperInit() ? theLM_Phapi.GangSktBaseAddrGet() : vu16_p(); }

extern "C" {

int SysEvtChk() { return WrapperInit() ? LM_Phapi::m_flashapi_p->SystemEventCheck() : 0; }

void Post2EvtLog(const char* text) {
  if (!text || !WrapperInit()) return;
  size_t len = std::strlen(text);
  char* copy = (char*)std::malloc(len + 1);
  if (!copy) {
    dbgprintf("Post2EvtLog: unable to copy %u characters\n", (unsigned)len);
    return;
  }
  std::memcpy(copy, text, len + 1);

  char* end = copy + len;
  char* piece = copy;
  while (piece < end) {
    // A piece ends at the first line feed or, with none left, at the first
    // carriage return; the whole run of line ends there is dropped.
    char* brk = std::strchr(piece, '\n');
    if (!brk) brk = std::strchr(piece, '\r');
    char* next = end;
    if (brk) {
      char* run = brk;
      while (run > piece && (run[-1] == '\n' || run[-1] == '\r')) run--;
      next = brk;
      while (next < end && (*next == '\n' || *next == '\r')) next++;
      *run = '\0';
    }
    char* line = piece;
    size_t left = std::strlen(line);
    while (left > LM_Phapi::kEvtLogSlice) {
      char keep = line[LM_Phapi::kEvtLogSlice];
      line[LM_Phapi::kEvtLogSlice] = '\0';
      LM_Phapi::m_flashapi_p->EventLogPost(line);
      line[LM_Phapi::kEvtLogSlice] = keep;
      line += LM_Phapi::kEvtLogSlice;
      left -= LM_Phapi::kEvtLogSlice;
    }
    if (left) LM_Phapi::m_flashapi_p->EventLogPost(line);
    piece = next;
  }
  std::free(copy);
}

int fc_printf(const char* fmt, ...) {
  WrapperInit();
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(LM_Phapi::PrintfBuf, sizeof LM_Phapi::PrintfBuf, fmt, ap);
  va_end(ap);
  if (LM_Phapi::m_initialized && theLM_Phapi.m_bDebugToEventLog)
    Post2EvtLog(LM_Phapi::PrintfBuf);
  else
    dbgprintf("%s", LM_Phapi::PrintfBuf);
  return n;
}

void AddMallocInfo(void* p, u32 line, const char* file) {
  LM_Phapi::MALLOC_INFO& mi = LM_Phapi::MallocInfo;
  LM_Phapi::MALLOC_REC* rec = nullptr;
  LM_Phapi::MALLOC_REC** recs = nullptr;
  if (mi.count < 0xFFFF) {
    rec = (LM_Phapi::MALLOC_REC*)std::malloc(sizeof *rec);
    recs = (LM_Phapi::MALLOC_REC**)std::malloc((mi.count + 1u) * sizeof *recs);
  }
  if (!rec || !recs) {
    std::free(rec);
    std::free(recs);
    dbgprintf("AddMallocInfo: unable to track p=0x%X, %s line %d\n", (unsigned)(uintptr_t)p,
              file ? file : "", (int)line);
    return;
  }
  rec->p = p;
  rec->line = line;
  std::strncpy(rec->file, file ? file : "", LM_Phapi::kMallocFileChars);
  rec->file[LM_Phapi::kMallocFileChars] = '\0';
  if (mi.count) std::memcpy(recs, mi.recs, mi.count * sizeof *recs);
  recs[mi.count] = rec;
  std::free(mi.recs);
  mi.recs = recs;
  mi.count++;
}

void RemoveMallocInfo(void* p) {
  LM_Phapi::MALLOC_INFO& mi = LM_Phapi::MallocInfo;
  for (unsigned i = 0; i < mi.count; i++) {
    if (mi.recs[i]->p != p) continue;
    LM_Phapi::MALLOC_REC* rec = mi.recs[i];
    for (unsigned j = i + 1; j < mi.count; j++) mi.recs[j - 1] = mi.recs[j];
    mi.recs[mi.count - 1] = nullptr;
    mi.count--;
    std::free(rec);
    return;
  }
}

void DumpMallocInfo() {
  dbgprintf("DumpMallocInfo:\n");
  const LM_Phapi::MALLOC_INFO& mi = LM_Phapi::MallocInfo;
  for (unsigned i = 0; i < mi.count; i++)
    dbgprintf("MALLOC: p=0x%X, %s line %d\n", (unsigned)(uintptr_t)mi.recs[i]->p, mi.recs[i]->file,
              (int)mi.recs[i]->line);
}

}  // extern "C"
