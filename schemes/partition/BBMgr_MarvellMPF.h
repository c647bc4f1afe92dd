// MarvellMPF: "Marvell Multiple Partition style": the QMP layout on the settings "MMP
// Partition 1 Start" .. "MMP Partition 16 Length", a fixed mark table on
// spare byte 90 (225 entries; 113 on a 16-bit bus, word 45), the "SKT %d"
// wording.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kMarvellMPFFile[] = "..\\BBMgr_MarvellMPF";

class MarvellMPF : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit MarvellMPF(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
