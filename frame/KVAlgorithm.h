// KVAlgorithm: the root of every algorithm object the host receives.
//
// The host holds the algorithm through this class and calls its virtual
// operations in slot order; the slot order and the field order are part of
// the contract with the programmer firmware. There is no virtual destructor:
// the host never deletes through this view. AlgorithmDestruct reaches the
// whole object by its type and destroys it the way it was created.
#pragma once
#include "frame/AlgorithmTypes.h"
#include "frame/DevRecords.h"
#include "platform/FlashProgAPI.h"
#include "platform/hwreg.h"
#include "platform/types.h"

class KVAlgorithm {
 public:
  // Bit 31 of the type word: the object lives in the LM_Phapi buffer pool.
  static constexpr u32 ALGO_TYPE_IN_LM_BUFFER = 0x80000000u;

  KVAlgorithm(DEVPARMS* parms, DEVPINS* pins);
  KVAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type,
              AlgorithmTypes::PROG_API_TYPE_E api_type);

  virtual void ProgApiPtrSet(ProgAPI* p);
  virtual void Initialize();
  virtual DEVPARMS* GetDevParms();
  virtual DEVPINS* GetDevPins();
  virtual u32 AlgoTypeGet();
  virtual AlgorithmTypes::PROG_API_TYPE_E APITypeGet();
  virtual void PowerUp();
  virtual void PowerDown();

  // Destroys an algorithm by its type; null and unknown types are left alone.
  static void AlgorithmDestruct(KVAlgorithm* alg);

  // One of the three host window pairs that Initialize fills.
  struct HOST_WIN {
    u32 param_a;
    vu16_p gang_base;
  };

 protected:
  // Not virtual, and not public: nothing deletes through this view.
  ~KVAlgorithm() {}

  // Raises error 33 ("operation not provided") through the host, when there
  // is one. The default operations return their fixed value afterwards.
  void NotSupported(u16 line, const char* file);

  ProgAPI* m_ProgAPI_p;
  DEVPARMS* m_DevParms_p;
  DEVPINS* m_DevPins_p;
  u32 m_AlgoType;
  u32 m_APIType;
  HOST_WIN m_HostWin[3];
  vu16_p m_CompValueReg_p;
  vu16_p m_CompMaskReg_p;
};
