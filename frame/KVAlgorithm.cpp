#include "frame/KVAlgorithm.h"

#include "frame/LM_Phapi.h"
#include "include/FlashAlg.h"
#include "include/FlashAlg64.h"
#include "platform/rtos.h"

KVAlgorithm::KVAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : KVAlgorithm(parms, pins, AlgorithmTypes::ALGO_TYPE_BASE, AlgorithmTypes::PROG_API_TYPE_BASE) {}

KVAlgorithm::KVAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type,
                         AlgorithmTypes::PROG_API_TYPE_E api_type)
    : m_ProgAPI_p(nullptr),
      m_DevParms_p(parms),
      m_DevPins_p(pins),
      m_AlgoType((u32)type),
      m_APIType((u32)api_type),
      m_HostWin(),
      m_CompValueReg_p(),
      m_CompMaskReg_p() {
  dbgprintf("KVAlgorithm Constructed\n");
}

void KVAlgorithm::ProgApiPtrSet(ProgAPI* p) {
  m_ProgAPI_p = p;
  // The host object is one FlashProgAPI; it reaches LM_Phapi only when this
  // algorithm talks to it through the flash interface.
  if (APITypeGet() == AlgorithmTypes::PROG_API_TYPE_FLASH)
    theLM_Phapi.LMRegisterAPI(static_cast<FlashProgAPI*>(p));
}

void KVAlgorithm::Initialize() {
  if (!m_ProgAPI_p) return;
  m_HostWin[0].param_a = m_ProgAPI_p->ParamAGet();
  m_HostWin[0].gang_base = m_ProgAPI_p->GangSocketBaseGet();
  m_HostWin[1] = m_HostWin[0];
  m_HostWin[2] = m_HostWin[0];
  m_CompValueReg_p = m_ProgAPI_p->CompareValueRegGet();
  m_CompMaskReg_p = m_ProgAPI_p->CompareMaskRegGet();
  dbgprintf("KVAlgorithm Initialized\n");
}

DEVPARMS* KVAlgorithm::GetDevParms() { return m_DevParms_p; }

DEVPINS* KVAlgorithm::GetDevPins() { return m_DevPins_p; }

u32 KVAlgorithm::AlgoTypeGet() { return m_AlgoType; }

AlgorithmTypes::PROG_API_TYPE_E KVAlgorithm::APITypeGet() {
  return (AlgorithmTypes::PROG_API_TYPE_E)m_APIType;
}

void KVAlgorithm::PowerUp() {
  m_ProgAPI_p->SupplyASet(m_DevParms_p->supply_a, 1);
  m_ProgAPI_p->SupplyBSet(m_DevParms_p->supply_b, 1);
  m_ProgAPI_p->SupplyCSet(m_DevParms_p->supply_c, 1);
}

void KVAlgorithm::PowerDown() {
  m_ProgAPI_p->SupplyASet(0, 1);
  m_ProgAPI_p->SupplyBSet(0, 1);
  m_ProgAPI_p->SupplyCSet(0, 1);
}

void KVAlgorithm::NotSupported(u16 line, const char* file) {
  if (m_ProgAPI_p) m_ProgAPI_p->ErrorRaise(33, line, file, nullptr);
}

// The object whose first base is AlgImagePaging, reached from its KVAlgorithm
// view through the class relationship (the view is not at its start).
static FlashAlg64* WholeObject(KVAlgorithm* alg) {
  return static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg));
}

void KVAlgorithm::AlgorithmDestruct(KVAlgorithm* alg) {
  if (!alg) return;
  switch (alg->AlgoTypeGet()) {
    case AlgorithmTypes::ALGO_TYPE_3:
    case AlgorithmTypes::ALGO_TYPE_4:
      // The destructor that follows the flash operations.
      delete static_cast<FlashAlg*>(alg);
      break;
    case AlgorithmTypes::ALGO_TYPE_6:
      delete WholeObject(alg);
      break;
    case AlgorithmTypes::ALGO_TYPE_STDNAND:
    case AlgorithmTypes::ALGO_TYPE_8:
    case AlgorithmTypes::ALGO_TYPE_9: {
      FlashAlg64* whole = WholeObject(alg);
      if (alg->m_AlgoType & ALGO_TYPE_IN_LM_BUFFER) {
        // Placed in the pool: destroy in place, then give the pool its
        // storage back. operator delete must never see pool storage.
        dbgprintf("KVAlg Destruct: manual delete from LM_Phapi buffer\n");
        whole->~FlashAlg64();
        LM_Phapi::AlignedBufFree(whole);
      } else {
        delete whole;
      }
      break;
    }
    default:
      break;
  }
}
