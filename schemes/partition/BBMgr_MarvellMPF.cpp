#include "schemes/partition/BBMgr_MarvellMPF.h"

const qmp::QmpDescriptor MarvellMPF::kDescriptor = {
    kMarvellMPFFile,
    "MarvellMPF: dtor\n",
    {"MMP Partition %d Start", "MMP Partition %d End", "MMP Partition %d Length"},
    false,
    qmp::kNotEnoughSkt,
    false,
    qmp::MARK_FIXED,
    {225, 2, {0, 90, 0}},
    {113, 2, {0, 45, 0}},
    0,
    false,
    nullptr,
    nullptr,
    false};

BadBlockMgr* MarvellMPF::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<MarvellMPF>(p); }
