#include "schemes/partition/BBMgr_SkipMPF_MLC.h"

const qmp::QmpDescriptor BBMgr_SkipMPF_MLC::kDescriptor = {kSkipMPFMLCFile,
                                                           "BBMgr_SkipMPF_MLC: dtor\n",
                                                           qmp::kQmpFormats,
                                                           false,
                                                           qmp::kNotEnoughDut,
                                                           false,
                                                           qmp::MARK_64,
                                                           {},
                                                           {},
                                                           0,
                                                           false,
                                                           nullptr,
                                                           nullptr,
                                                           false,
                                                           true};

BadBlockMgr* BBMgr_SkipMPF_MLC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SkipMPF_MLC>(p);
}

void BBMgr_SkipMPF_MLC::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                    ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  mode = DATA_MODE_SAME_FOR_ALL;
  bbm::BlankPageSkip(*this, m_pBlankPage.get(), blk, page, data);
}
