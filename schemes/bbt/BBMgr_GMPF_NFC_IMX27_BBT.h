// BBMgr_GMPF_NFC_IMX27_BBT: i.MX27 NFC tables generated in the top four
// blocks, which lie outside every partition: the main table ("Bbt0") at
// logical m_dev_blocks - 1 and the mirror ("1tbB") at m_dev_blocks - 2, each
// in one of the socket's top four good blocks, page 0 only. Every partition
// is skip-mapped. See ImxNfcHammingBbt for the page.
#pragma once
#include "schemes/bbt/ImxNfcHammingBbt.h"

inline constexpr char kGmpfNfcImx27File[] = "..\\BBMgr_GMPF_NFC_IMX27_BBT.cpp";

class BBMgr_GMPF_NFC_IMX27_BBT : public ImxNfcHammingBbt {
 public:
  using ImxNfcHammingBbt::ImxNfcHammingBbt;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void NewDevicesNotify() override;

 protected:
  const ImxHammingMember& Member() const override;
};
