// BBMgr_UBIFSMPF: the rules of the plain UBI image scheme.
#include "schemes/partition/BBMgr_UBIFS.h"

const UbiRules kUbifsRules = {
    kUbifsFile,
    "BBMgr_UBIFSMPF",
    "BBMgr_UBIFSMPF: dtor\n",
    "UBI Loading complete\n",
    true,     // overflow through block 0
    0,        // templates at the page size
    nullptr,  // copied from the image
    false,    // fetched at every Initialize
    false,    // no blank rules
    nullptr,
    nullptr,
    UbiTranslateTrace::kNone,
};
