#include "schemes/skip/BBMgr_Skip_MLC3.h"

#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                 u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                 FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                 u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                 u32 dev_avail_size, u32 bbmark_offset)
    : Base(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz, flashapi_p,
           dev_width, die_avail_start, die_data_start, die_avail_end, die_data_end,
           dev_avail_size, bbmark_offset) {
  m_blank_page_p.Alloc(m_flashapi_p, m_page_sz_bytes, "Allocation of blank page Failed.",
                       __LINE__, skipfamily::kMlc3File, 0xFF);
}

BadBlockMgr* BBMgr_Skip_MLC3::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MLC3>(p);
}

void BBMgr_Skip_MLC3::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                  ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  mode = DATA_MODE_SAME_FOR_ALL;
  // Nothing to compare when the base refused the page or the host refused
  // the blank page and returned.
  if (data[0] == nullptr || !m_blank_page_p) return;
  const HostOpRecord* op = m_flashapi_p->CurrentOpGet();
  if (op == nullptr || op->op != AlgorithmTypes::PROGRAM) return;
  if (std::memcmp(data[0], m_blank_page_p.get(), m_page_sz_bytes) != 0) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
  dbgprintf("Page Skip on Blk = %d, Page = %d\n", (int)blk, (int)page);
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() {
  m_blank_page_p.Free();
  dbgprintf("BBMgr_Skip_MLC3: dtor\n");
}
