// BBMgr_GMPF_NFC_IMX_ECC_BBT: first-generation i.MX NFC table in the image.
// The image's own table page (logical m_dev_blocks - 1, page 0, starting
// with 42 62 74 30 01 FF) is the base of every socket's table page, written
// into the highest good block of the last used partition; that partition is
// kept in place. See ImxNfcHammingBbt for the page.
#pragma once
#include "schemes/bbt/ImxNfcHammingBbt.h"

inline constexpr char kGmpfNfcImxEccFile[] = "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp";

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public ImxNfcHammingBbt {
 public:
  using ImxNfcHammingBbt::ImxNfcHammingBbt;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

 protected:
  const ImxHammingMember& Member() const override;
};
