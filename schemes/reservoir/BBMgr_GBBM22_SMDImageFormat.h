// BBMgr_GBBM22_SMDImageFormat: the GBBM 2.2 reservoir layout ("GBBM v2.2 for SMD Image Format"): six
// PCB blocks per socket with header, partition, block-map and EPIA pages.
// The pages are built only after each bad-block scan.
// The layout and the pages are in Gbbm22Scheme.h.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/rtos.h"
#include "schemes/reservoir/Gbbm22Scheme.h"

inline constexpr char kGbbm22SmdFile[] = "..\\BBMgr_GBBM22_SMDImageFormat.cpp";

class BBMgr_GBBM22_SMDImageFormat final : public reservoir::Gbbm22Slots<kGbbm22SmdFile, false> {
 public:
  template <class... A>
  explicit BBMgr_GBBM22_SMDImageFormat(A... a) : Gbbm22Slots(a...) {
    dbgprintf("BBMgr_GBBM22_SMDImageFormat::ctor\n");
  }
  ~BBMgr_GBBM22_SMDImageFormat() override { dbgprintf("BBMgr_GBBM22_SMDImageFormat: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
