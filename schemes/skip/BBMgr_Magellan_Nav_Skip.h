// BBMgr_Magellan_Nav_Skip: the plain skip from block 0 on 8-bit devices, with
// a fixed mark table that compares spare byte 5 only.
#pragma once
#include "schemes/skip/SkipFamily.h"

inline constexpr char kMagellanNavSkipFile[] = "..\\BBMgr_Magellan_Nav_Skip";

class BBMgr_Magellan_Nav_Skip : public skipfamily::SkipFromZero<kMagellanNavSkipFile> {
  using Base = skipfamily::SkipFromZero<kMagellanNavSkipFile>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  ~BBMgr_Magellan_Nav_Skip() override;

 private:
  skipfamily::MarkTable m_pSpecialBBMark;
};
