// BBMgr_UBIFSMPF: "UBIFS Multiple Partition Style", the plainest UBI image
// scheme: template pages are pages 1..15 of the image's block 0, taken as
// they are at every Initialize. A fill numbering that runs past the image
// is cut; the last template then goes through logical block 0 into the
// device's last block on sockets without bad blocks.
#pragma once
#include "schemes/partition/UbiSchemeBody.h"

inline constexpr char kUbifsFile[] = "..\\BBMgr_UBIFS";

extern const UbiRules kUbifsRules;

class BBMgr_UBIFSMPF : public UbiScheme<BBMgr_UBIFSMPF, kUbifsRules> {
 public:
  using UbiScheme::UbiScheme;
};
