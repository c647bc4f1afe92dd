// BBMgr_InfinionMPF: "Infinion Multiple Partitions style": the QMP layout on the settings "IMP
// Partition %d Start" .. "IMP Partition %d Length", each name formatted just
// before it is read; a fixed mark table (55 entries, spare bytes 0, 52, 53;
// 29 on a 16-bit bus) offered only for pages of more than 512 bus words;
// the "DUT%d" wording.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kInfinionMPFFile[] = "..\\BBMgr_InfinionMPF";

class BBMgr_InfinionMPF : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_InfinionMPF(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
