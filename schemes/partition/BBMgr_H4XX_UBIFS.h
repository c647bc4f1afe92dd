// BBMgr_H4XX_UBIFS: "H4XX UBIFS Style", the HUMAX UBI rules with template
// pages copied from the image at a 2112-byte stride (whatever the page
// size) at every Initialize.
#pragma once
#include "schemes/partition/UbiSchemeBody.h"

inline constexpr char kH4xxUbifsFile[] = "..\\BBMgr_H4XX_UBIFS";

extern const UbiRules kH4xxUbifsRules;

class BBMgr_H4XX_UBIFS : public UbiScheme<BBMgr_H4XX_UBIFS, kH4xxUbifsRules> {
 public:
  using UbiScheme::UbiScheme;
};
