// BBMgr_QMP_spBBM: "QMP with Special BB Mark": the QMP layout, with factory
// bad blocks found by a mark in the main area of chosen pages.
//
//   each block: pages m_usBBMPage .. m_usBBMPage + m_usBBMPages - 1
//   each page:  main bytes (8-bit) or words (16-bit) from m_usBBMLocation,
//               m_usBBMBytes bytes; a mark byte that does not read 0xFF
//               makes the block bad on that socket
//
// The engine's page-check walk asks the pages and compare masks and hands
// back the per-socket results; the scheme collects them per block in
// m_BBTable (module heap) and answers the scan's bad-block information.
#pragma once
#include "schemes/partition/BBMgr_QualcommMPF.h"

inline constexpr char kQmpSpecialBBMFile[] = "..\\BBMgr_QMPwithSpecialBBM";

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_QMP_spBBM(A... a) : BBMgr_QualcommMPF(kDescriptor, a...) {
    Constructed();
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  int BB_QueryStyle() override { return 1; }  // BBMARK_PAGECHECK
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int idx, int blk, int& page, u16* values, u16* masks) override;
  int BB_MarkAnalyzePageResult(int idx, int blk, u16* status) override;
  int BB_MarkGetNumPages(int /*blk*/) override { return m_usBBMPages; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_QMP_spBBM() override;

  u8* m_BBTable = nullptr;
  u16 m_usBBMPage = 0;
  u16 m_usBBMPages = 2;
  u16 m_usBBMLocation = 0;
  u16 m_usBBMBytes = 0;

 private:
  static void Constructed();
  // The socket bits that differed in the mark words of status.
  u16 MarkResult(const u16* status) const;
};
