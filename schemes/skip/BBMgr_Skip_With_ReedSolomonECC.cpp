// BBMgr_Skip_With_ReedSolomonECC: translation, read count and page data are
// BBMgr_Skip's; the program count takes one block past the plain skip count,
// which the skip translates and the base page data serves like any other.
// "BB: mark position" and "Fill00 to Initial BB" are read but not used.
#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"

#include "ecc/bits.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

BadBlockMgr* BBMgr_Skip_With_ReedSolomonECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_With_ReedSolomonECC>(p);
}

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() {
  dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_Skip_With_ReedSolomonECC::Initialize() {
  BBMgr_Skip::Initialize();
  u32 mark_position = 0;
  m_flashapi_p->SpecialFeatureGet("BB: mark position", &mark_position);
  dbgprintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
}

u32 BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet() { return SkipCount() + 1; }

void BBMgr_Skip_With_ReedSolomonECC::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode,
                                                 u8* data[4], ImagePageInfo& impi) {
  BBMgr_Skip::PageDataGet(blk, page, mode, data, impi);
  mode = DATA_MODE_SAME_FOR_ALL;
}

int BBMgr_Skip_With_ReedSolomonECC::BadBlocksReadNotify() {
  const int result = BBMgr_Skip::BadBlocksReadNotify();
  u32 fill00 = 0;
  m_flashapi_p->SpecialFeatureGet("Fill00 to Initial BB", &fill00);
  m_bSetBBTable = 1;
  dbgprintf("m_bSetBBTable = %d\n", m_bSetBBTable);
  return result;
}

void BBMgr_Skip_With_ReedSolomonECC::SwapBuff(unsigned char* buf, unsigned long n) {
  ecc::SwapPairsCopy(buf, buf, (size_t)(n & ~1ul));
}
