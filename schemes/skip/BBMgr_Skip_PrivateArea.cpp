#include "schemes/skip/BBMgr_Skip_PrivateArea.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = skipfamily::kSkipPrivateAreaFile;
const char* const kAreaSetting = "Blocks of Private Area";
}  // namespace

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_PRA>(p);
}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

void BBMgr_Skip_PRA::Initialize() {
  dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
  BadBlockMgr::Initialize();
  if (m_spare_sz_words != 64) {
    Raise(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
    return;
  }
  u32 blocks = 0;
  if (!m_flashapi_p->SpecialFeatureGet(kAreaSetting, &blocks)) {
    Raise(553, __LINE__, kFile, "Missed Special Feature 'Blocks of Private Area'");
    return;
  }
  // A device that allows as many bad blocks as it has leaves no room: only
  // an empty area fits (the difference must not wrap).
  const u32 room = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
  if (blocks > room) {
    Raise(553, __LINE__, kFile, "the value of 'Blocks of Private Area' is over range!");
    return;
  }
  m_private_area_blocks = blocks;
  dbgprintf("Blocks of Private Area=#%d\n", (int)m_private_area_blocks);
}

u32 BBMgr_Skip_PRA::NumBlocksProgGet() {
  return m_img_blocks < m_private_area_blocks ? m_img_blocks : m_private_area_blocks;
}
