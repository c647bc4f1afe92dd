/*
 * Describes the Xilinx table page as constant data and hands it to the framework through Member,
 * with no page builder of its own.
 */
#include "schemes/bbt/BBMgr_GMPF_Xilinx_ECC_BBT.h"

namespace {

// Four codes of 3 bytes from 2100 end at 2111, the last byte of the page.
const GmpfCodedPage kPage = {
    2048, 64, 8192, "Xilinx BB-table needs 2048+64 byte pages and at most 8192 blocks",
    2048 + 8,  // marker: spare 8
    2,         // FF FF after the version
    2048 + 52,  // codes: spare 52 .. 63
    BBMgr_GMPF_Xilinx_ECC_BBT::Compute512_Xil};

const GmpfBbtMember kMember = {kGmpfXilinxFile,
                               "BBMgr_GMPF_Xilinx_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d",
                               GmpfBbtMember::PAGE_LINE_ALWAYS, false, &kPage};

}  // namespace

BadBlockMgr* BBMgr_GMPF_Xilinx_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GMPF_Xilinx_ECC_BBT>(p);
}

const GmpfBbtMember& BBMgr_GMPF_Xilinx_ECC_BBT::Member() const { return kMember; }
