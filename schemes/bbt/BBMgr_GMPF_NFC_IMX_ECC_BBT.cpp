/*
 * Supplies the member record and the factory of this scheme; the table page handling is inherited
 * from ImxNfcHammingBbt.
 */
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

namespace {

const ImxHammingMember kMember = {kGmpfNfcImxEccFile,
                                  "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", false};

}  // namespace

BadBlockMgr* BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GMPF_NFC_IMX_ECC_BBT>(p);
}

const ImxHammingMember& BBMgr_GMPF_NFC_IMX_ECC_BBT::Member() const { return kMember; }
