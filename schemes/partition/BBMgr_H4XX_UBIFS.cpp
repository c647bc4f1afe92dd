// BBMgr_H4XX_UBIFS: the rules of the H4XX UBI image scheme.
#include "schemes/partition/BBMgr_H4XX_UBIFS.h"

const UbiRules kH4xxUbifsRules = {
    kH4xxUbifsFile,
    "BBMgr_H4XX_UBIFS",
    "BBMgr_H4XX_UBIFS: dtor\n",
    "UBI Loading complite\n",
    false,    // a fill range must end before the image's last block
    2112,     // template stride
    nullptr,  // copied from the image
    false,    // fetched at every Initialize
    true,     // blank rules
    nullptr,
    nullptr,
    UbiTranslateTrace::kLastFills,
};
