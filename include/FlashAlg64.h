// FlashAlg64: the whole algorithm object's root, joining the paged
// operations (AlgImagePaging, first base), the flash operations (FlashAlg
// with its KVAlgorithm) and the 64-bit description (Alg64), in this order.
//
// It replaces most FlashAlg defaults with its own (same results, its own
// line numbers), supplies defaults for the paged operations and appends
// ReadSecProt. FlashAlg's no-argument Program, Verify and Read stay in force.
#pragma once
#include "frame/AlgImagePaging.h"
#include "frame/Alg64.h"
#include "include/FlashAlg.h"

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
 public:
  FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type,
             AlgorithmTypes::PROG_API_TYPE_E api_type);
  FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, DEVPARMS_64* parms64,
             AlgorithmTypes::ALGO_TYPE_E type, AlgorithmTypes::PROG_API_TYPE_E api_type);
  ~FlashAlg64() override;

  // The paged overloads below hide FlashAlg's; these bring them back.
  using FlashAlg::Program;
  using FlashAlg::Verify;
  using FlashAlg::Read;

  void PowerUp() override;
  void PowerDown() override;
  bool IDCheck() override;
  int BlankCheck() override;
  int Erase() override;
  int Protect() override;
  int Function1(void* arg, int len) override;
  int Function2(void* arg, int len) override;
  int Function3(void* arg, int len) override;
  int Op1(void* arg, int len) override;
  int Op2(void* arg, int len) override;
  int Op3(void* arg, int len) override;
  int EraseBlock(int block) override;
  int ProgramBlock(int block) override;
  int ProtectBlock(int block) override;

  int Program(ImagePageInfo& info) override;
  int Verify(ImagePageInfo& info) override;
  int VerifySecProt() override;
  int Read(ImagePageInfo& info) override;
  virtual int ReadSecProt();
};
