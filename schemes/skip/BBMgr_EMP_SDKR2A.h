// BBMgr_EMP_SDKR2A: the plain skip from block 0, with a fixed mark table
// (words 0, 1 and 5, low byte), refusing every socket whose block 0 (MBBS)
// or block 1 (IFBS) is bad.
#pragma once
#include "schemes/skip/SkipFamily.h"

inline constexpr char kEmpSdkr2aFile[] = "..\\BBMgr_EMP_SDKR2A";

class BBMgr_EMP_SDKR2A : public skipfamily::SkipFromZero<kEmpSdkr2aFile> {
  using Base = skipfamily::SkipFromZero<kEmpSdkr2aFile>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  ~BBMgr_EMP_SDKR2A() override;

  // Exchanges the two bytes of every whole pair below n, in place.
  void SwapBuff(unsigned char* buf, unsigned long n);
  // The 3-byte Hamming code of a 512-byte sector, complemented, in out[0..2].
  void LLCalculateECC512(const unsigned char* data, unsigned char* out);

 private:
  skipfamily::MarkTable m_pSpecialBBMark;
};
