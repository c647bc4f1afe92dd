// BBMgr_Thales_Nav_Skip: the plain skip from block 0.
#pragma once
#include "schemes/skip/SkipFamily.h"

inline constexpr char kThalesNavSkipFile[] = "..\\BBMgr_Thales_Nav_Skip";

class BBMgr_Thales_Nav_Skip : public skipfamily::SkipFromZero<kThalesNavSkipFile> {
  using Base = skipfamily::SkipFromZero<kThalesNavSkipFile>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_Thales_Nav_Skip() override;
};
