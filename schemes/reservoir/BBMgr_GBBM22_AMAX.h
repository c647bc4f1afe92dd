// BBMgr_GBBM22_AMAX: the GBBM 2.2 reservoir layout ("AMAX GBBM v2.2"): six
// PCB blocks per socket with header, partition, block-map and EPIA pages.
// Every pass that asks for logical block 0, page 0 builds the pages again.
// The layout and the pages are in Gbbm22Scheme.h.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/rtos.h"
#include "schemes/reservoir/Gbbm22Scheme.h"

inline constexpr char kGbbm22AmaxFile[] = "..\\BBMgr_GBBM22_AMAX.cpp";

class BBMgr_GBBM22_AMAX final : public reservoir::Gbbm22Slots<kGbbm22AmaxFile, true> {
 public:
  template <class... A>
  explicit BBMgr_GBBM22_AMAX(A... a) : Gbbm22Slots(a...) {
    dbgprintf("BBMgr_GBBM22_AMAX::ctor\n");
  }
  ~BBMgr_GBBM22_AMAX() override { dbgprintf("BBMgr_GBBM22_AMAX: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
