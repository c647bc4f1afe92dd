// BBMgr_QMP_BRCM_ECC: "QMP with BRCM ECC": the QMP scheme with its own
// trace lines; it computes no code.
#pragma once
#include "schemes/partition/BBMgr_QualcommMPF.h"

inline constexpr char kQmpBrcmEccFile[] = "..\\BBMgr_QMPBRCMECC";

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_QMP_BRCM_ECC(A... a) : BBMgr_QualcommMPF(kDescriptor, a...) {
    Constructed();
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  ~BBMgr_QMP_BRCM_ECC() override;

 private:
  static void Constructed();
};
