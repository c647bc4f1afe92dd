#include "schemes/bbt/BBMgr_GMPF_MPC8313_ECC_BBT.h"

namespace {

const GmpfCodedPage kPage = {
    512, 16, 2048, "MPC8313 BB-table needs 512+16 byte pages and at most 2048 blocks",
    512 + 11,  // marker: spare 11
    0,         // nothing after the version
    512 + 6,   // code: spare 6 .. 8
    BBMgr_GMPF_MPC8313_ECC_BBT::Compute512_MPC8313};

const GmpfBbtMember kMember = {kGmpfMpc8313File,
                               "BBMgr_GMPF_MPC8313_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d",
                               GmpfBbtMember::PAGE_LINE_ALWAYS, false, &kPage};

}  // namespace

BadBlockMgr* BBMgr_GMPF_MPC8313_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GMPF_MPC8313_ECC_BBT>(p);
}

const GmpfBbtMember& BBMgr_GMPF_MPC8313_ECC_BBT::Member() const { return kMember; }
