// BBMgr_Skip_BBMark: the plain skip from block 0, with a special bad-block
// mark table built from the settings "Bad Block Marker Offset" and "Bad Block
// Mark Masks": spare words 0, 5 and the offset carry the factory mark.
#pragma once
#include "schemes/skip/SkipFamily.h"

inline constexpr char kSkipBBMarkFile[] = "..\\BBMgr_Skip_BBMark";

class BBMgr_Skip_BBMark : public skipfamily::SkipWithStart<kSkipBBMarkFile> {
  using Base = skipfamily::SkipWithStart<kSkipBBMarkFile>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  ~BBMgr_Skip_BBMark() override;

 private:
  skipfamily::MarkTable m_pSpecialBBMark;
};
