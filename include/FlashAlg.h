// FlashAlg: the flash operations the host calls, on top of KVAlgorithm.
//
// Every operation has a default that reports error 33 ("operation not
// provided") through the host and returns a fixed value should the host
// return. The virtual destructor follows the flash operations: its slot is
// the one AlgorithmDestruct uses for the types destroyed through this view.
#pragma once
#include "frame/KVAlgorithm.h"

class FlashAlg : public KVAlgorithm {
 public:
  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);
  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type,
           AlgorithmTypes::PROG_API_TYPE_E api_type);

  // The base behaviour, then the same host object kept as FlashProgAPI.
  void ProgApiPtrSet(ProgAPI* p) override;
  void PowerUp() override;
  void PowerDown() override;

  virtual bool IDCheck();
  virtual int BlankCheck();
  virtual int Erase();
  virtual int Program();
  virtual int Protect();
  virtual int Verify();
  virtual DEVSECTORS* GetDevSectors();
  virtual u32 GetNumSectors();
  virtual int Read();
  virtual int Function1(void* arg, int len);
  virtual int Function2(void* arg, int len);
  virtual int Function3(void* arg, int len);
  virtual int Op1(void* arg, int len);
  virtual int Op2(void* arg, int len);
  virtual int Op3(void* arg, int len);
  virtual int EraseBlock(int block);
  virtual int ProgramBlock(int block);
  virtual int ProtectBlock(int block);
  virtual ~FlashAlg();

 protected:
  FlashProgAPI* m_FlashProgAPI_p;
  DEVSECTORS* m_DevSectors_p;
};
