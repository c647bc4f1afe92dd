// BBMgr_Skip_With_3ByteSAMECC: "Skip With 3ByteSAMECC": the sixteen-partition
// QMP layout read and marked as "BBM_Visteon" does (names formatted as they
// are read, one mark-table entry per spare byte, no page check, "SKT %d").
// The image carries its own ECC bytes: the scheme computes none.
#pragma once
#include "schemes/partition/BBMgr_Visteon.h"

inline constexpr char kSkipWith3ByteSAMECCFile[] = "..\\BBMgr_Skip_With_3ByteSAMECC";

class BBMgr_Skip_With_3ByteSAMECC : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_Skip_With_3ByteSAMECC(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
