// BBMgr_Marvell: "Marvell File System": the QMP layout with a fixed 7-entry mark table
// (spare words 0 and 5), no mark settings, the "DUT%d" wording.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kMarvellFile[] = "..\\BBMgr_Marvell";

class BBMgr_Marvell : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_Marvell(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
