// BBMgr_NC_L300_04: "NComputing L300 0.4": the counted QMP table with its
// first partition laid out in place, a socket with a bad block 7 refused
// once per later partition, and on a 16-bit bus the mark word at "BB Mark
// position" itself.
#pragma once
#include "schemes/partition/QmpV21Body.h"

inline constexpr char kNcL30004File[] = "..\\BBMgr_NC_L300_04";

class BBMgr_NC_L300_04 : public qmp::QmpV21Body {
 public:
  static const qmp::QmpV21Descriptor kDescriptor;

  template <class... A>
  explicit BBMgr_NC_L300_04(A... a) : QmpV21Body(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
