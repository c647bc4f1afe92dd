#include "schemes/partition/BBMgr_QMPBRCMECC.h"

#include "platform/rtos.h"

const qmp::QmpDescriptor BBMgr_QMP_BRCM_ECC::kDescriptor =
    BBMgr_QualcommMPF::DescriptorFor(kQmpBrcmEccFile);

BadBlockMgr* BBMgr_QMP_BRCM_ECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_QMP_BRCM_ECC>(p);
}

void BBMgr_QMP_BRCM_ECC::Constructed() { dbgprintf("BBMgr_QMP_BRCM_ECC construct\n"); }

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

void BBMgr_QMP_BRCM_ECC::Initialize() {
  dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
}
