#include "schemes/partition/BBMgr_InfinionMPF.h"

const qmp::QmpDescriptor BBMgr_InfinionMPF::kDescriptor = {
    kInfinionMPFFile,
    "BBMgr_InfinionMPF: dtor\n",
    {"IMP Partition %d Start", "IMP Partition %d End", "IMP Partition %d Length"},
    true,
    qmp::kNotEnoughDut,
    false,
    qmp::MARK_FIXED,
    {55, 3, {0, 52, 53}},
    {29, 3, {0, 26, 27}},
    512,
    false,
    nullptr,
    nullptr,
    false};

BadBlockMgr* BBMgr_InfinionMPF::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_InfinionMPF>(p);
}
