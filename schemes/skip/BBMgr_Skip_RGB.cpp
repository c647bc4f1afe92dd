// BBMgr_Skip_RGB: the forbidden range is the required-good area, both of its
// settings required. The base Initialize has already refused an area that
// passes the end of the device.
#include "schemes/skip/BBMgr_Skip_RGB.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_RGB>(p);
}

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

void BBMgr_Skip_RGB::Initialize() {
  if (!InitializeLargePage()) return;
  u32 start = 0, count = 0;
  if (!m_flashapi_p->SpecialFeatureGet(m_spec_func_needed_good_blk_start, &start)) {
    Raise(553, __LINE__, skipfamily::kRGBFile,
          "Missed Special Feature 'Required good block area: Start block'");
    return;
  }
  m_req_good_start = start;
  if (!m_flashapi_p->SpecialFeatureGet(m_spec_func_needed_good_blk_size, &count)) {
    Raise(553, __LINE__, skipfamily::kRGBFile,
          "Missed Special Feature 'Required good block area: Number of blocks'");
    return;
  }
  m_req_good_count = count;
  dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
            (int)m_req_good_start, (int)m_req_good_count);
}
