// BBMgr_Skip_MPF_OMAP: "Qualcomm Multiple Partition style" (0xD9): the QMP layout with a mark table
// sized by the page (16, 64 or 224 entries for 512, 2048 or 4096 main bytes),
// no page check, the "SKT %d" wording.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kSkipMpfOmapFile[] = "..\\BBMgr_Skip_MPF_OMAP";

class BBMgr_Skip_MPF_OMAP : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_Skip_MPF_OMAP(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
