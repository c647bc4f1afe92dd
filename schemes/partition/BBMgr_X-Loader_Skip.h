// BBMgr_XLoader_Skip: "X-Loader Skip", the Generic Multiple Partition scheme
// under its own id. Every operation is BBMgr_GenericMPF's.
#pragma once
#include "schemes/partition/BBMgr_GenericMPF.h"

inline constexpr char kXLoaderSkipFile[] = "..\\BBMgr_X-Loader_Skip";

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
 public:
  using BBMgr_GenericMPF::BBMgr_GenericMPF;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_XLoader_Skip() override;
};
