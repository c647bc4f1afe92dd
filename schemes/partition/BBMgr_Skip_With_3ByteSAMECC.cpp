#include "schemes/partition/BBMgr_Skip_With_3ByteSAMECC.h"

const qmp::QmpDescriptor BBMgr_Skip_With_3ByteSAMECC::kDescriptor = qmp::FormattedQmpDescriptor(
    kSkipWith3ByteSAMECCFile, "BBMgr_Skip_With_3ByteSAMECC: dtor\n");

BadBlockMgr* BBMgr_Skip_With_3ByteSAMECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_With_3ByteSAMECC>(p);
}
