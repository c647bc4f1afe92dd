#include "schemes/bbt/BBMgr_GMPF_NFC_IMX27_BBT.h"

namespace {

const ImxHammingMember kMember = {kGmpfNfcImx27File, "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s",
                                  true};

}  // namespace

BadBlockMgr* BBMgr_GMPF_NFC_IMX27_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GMPF_NFC_IMX27_BBT>(p);
}

const ImxHammingMember& BBMgr_GMPF_NFC_IMX27_BBT::Member() const { return kMember; }

void BBMgr_GMPF_NFC_IMX27_BBT::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) m_dwTableBlockFound[s] = 0;
}
