#include "schemes/partition/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"

#include <cstdio>
#include <cstring>

#include "bbm/SchemeSupport.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = kQualcommMPF21FX4File;

// Spare bytes 0..7 of page 0 of the two map blocks.
const u8 kMapBlockTag[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

}  // namespace

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_QualcommMPF_21_FX4>(p);
}

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Construct(BB_SCHEME_PARAMS* p, u32 id) {
  return bbm::InnerSchemeBuild(p, id, kFile, __LINE__);
}

BBMgr_QualcommMPF_21_FX4::~BBMgr_QualcommMPF_21_FX4() {
  dbgprintf("BBMgr_QualcommMPF_21_FX4: dtor\n");
  // The pool releases by count: the QMP scheme, placed first, may go first.
  if (m_pQmpScheme != nullptr) {
    m_pQmpScheme->DeleteObj();
    m_pQmpScheme = nullptr;
  }
  if (m_pFxScheme != nullptr) {
    m_pFxScheme->DeleteObj();
    m_pFxScheme = nullptr;
  }
}

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Qmp() {
  if (m_pQmpScheme == nullptr) Raise(553, __LINE__, kFile, "QualcommMPF V2.1 not contructed");
  return m_pQmpScheme;
}

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Fx() {
  if (m_pFxScheme == nullptr) Raise(553, __LINE__, kFile, "FX41 not contructed");
  return m_pFxScheme;
}

u32 BBMgr_QualcommMPF_21_FX4::MapBlockFirst() {
  return m_FXstartBlock + Fx()->NumBlocksProgGet() - 2;
}

void BBMgr_QualcommMPF_21_FX4::Initialize() {
  dbgprintf("BBMgr_QualcommMPF_21_FX4::Initialize () m_dev_word_size = #%dByte\n",
            (int)m_dev_word_size);
  BadBlockMgr::Initialize();
  if (m_mainarea_sz_bytes != 2048) {
    Raise(553, __LINE__, kFile, "Only 2048 page devices supportted by this BBM now");
    return;
  }

  u32 partitions = 0;
  SFValueGetPrivate("QMP Max Partitions", &partitions, __LINE__, kFile);
  char name[48] = "";
  std::snprintf(name, sizeof name, "QMP Partition %d Start", (int)(partitions - 1));
  SFValueGetPrivate(name, &m_FXstartBlock, __LINE__, kFile);
  SFValueGetPrivate("QMP Data Offset", &m_dwDataOffset, __LINE__, kFile);
  const u32 block_words = (m_page_size + m_spare_sz_words) * m_pages_per_blk;
  m_dwDataOffsetBlocks = block_words != 0 ? m_dwDataOffset / block_words : 0;
  // The region must start inside the device and the image, or its counts
  // would wrap.
  if (m_FXstartBlock >= m_dev_blocks || m_FXstartBlock >= m_img_blocks) {
    char text[80] = "";
    std::snprintf(text, sizeof text, "Parameter out of range: %s", name);
    Raise(553, __LINE__, kFile, text);
    return;
  }

  char line[48] = "";
  std::snprintf(line, sizeof line, "m_FXstartBlock= #%d \n", (int)m_FXstartBlock);
  LogPost(line);
  dbgprintf("m_dev_blocks= %d\n", (int)m_dev_blocks);

  if (m_pQmpScheme == nullptr) {
    BB_SCHEME_PARAMS p = bbm::OwnParams(*this);
    m_pQmpScheme = Construct(&p, kQmpId);
    if (m_pQmpScheme == nullptr) {
      Raise(553, __LINE__, kFile, "QualcommMPF V2.1 not contructed");
      return;
    }
  }
  if (m_pFxScheme == nullptr) {
    BB_SCHEME_PARAMS p = bbm::OwnParams(*this);
    p.dev_blocks -= m_FXstartBlock;
    p.img_blocks -= m_FXstartBlock;
    m_pFxScheme = Construct(&p, kFxId);
    if (m_pFxScheme == nullptr) {
      Raise(553, __LINE__, kFile, "FX41 not contructed");
      return;
    }
  }

  m_pQmpScheme->Initialize();
  m_pQmpScheme->NewImageDataNotify();
  FxInitialize();
  m_pFxScheme->NewImageDataNotify();

  // The map blocks must lie inside the program range.
  const u32 n = m_pFxScheme->NumBlocksProgGet();
  const u64 limit = m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
  if (n < 2 || (u64)m_FXstartBlock + n > limit) {
    Raise(552, __LINE__, kFile, "FlashFX area does not fit the device.");
    return;
  }
  const u32 t = m_FXstartBlock + n - 2;
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, t, true);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, t + 1, true);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_QualcommMPF_21_FX4::FxInitialize() {
  // The FlashFX scheme selects its map blocks in its own numbering, but on
  // the whole device's program map: those blocks belong to the QMP layout.
  bbm::HostArray<u8> before;
  u8* was = before.Alloc(m_flashapi_p, m_dev_blocks, "Malloc is not successful.", __LINE__, kFile);
  if (was == nullptr) return;
  for (u32 b = 0; b < m_dev_blocks; ++b)
    was[b] = m_flashapi_p->BlockFlagGet(BLOCK_MAP_PROGRAM, b) ? 1 : 0;
  m_pFxScheme->Initialize();
  for (u32 b = 0; b < m_dev_blocks; ++b) {
    const bool on = was[b] != 0;
    if (m_flashapi_p->BlockFlagGet(BLOCK_MAP_PROGRAM, b) != on)
      m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, b, on);
  }
  m_flashapi_p->BlockFlagsApply();
}

u32 BBMgr_QualcommMPF_21_FX4::NumBlocksProgGet() {
  if (m_pFxScheme == nullptr) return 0;
  u64 n = (u64)m_FXstartBlock + m_pFxScheme->NumBlocksProgGet();
  if (n > m_dev_blocks) n = m_dev_blocks;
  if (n > m_img_blocks) n = m_img_blocks;
  return (u32)n;
}

void BBMgr_QualcommMPF_21_FX4::BlockNumTranslate(u32 blk, u32 phys[4]) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = blk;
  const u32 f = m_FXstartBlock, d = m_dwDataOffsetBlocks;
  if ((u64)blk < (u64)f + d) {
    Qmp()->BlockNumTranslate(blk, phys);
    return;
  }
  if (blk >= m_dev_blocks) {
    Raise(553, __LINE__, kFile, "BlockNumTranslate() blk over range!");
    return;
  }
  const u32 t = MapBlockFirst();
  const u32 r = blk < t ? blk - d : blk;
  Fx()->BlockNumTranslate(r - f, phys);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] += f;
  if (blk >= t)
    dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", (int)blk,
              (int)phys[0]);
}

void BBMgr_QualcommMPF_21_FX4::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                           ImagePageInfo& impi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  mode = DATA_MODE_SAME_FOR_ALL;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk < MapBlockFirst() || page != 0) {
    Qmp()->PageDataGet(blk, page, mode, data, impi);
    return;
  }
  Fx()->PageDataGet(blk - m_FXstartBlock, 0, mode, data, impi);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (data[s] != nullptr) std::memcpy(data[s] + m_mainarea_sz_bytes, kMapBlockTag, sizeof kMapBlockTag);
}

int BBMgr_QualcommMPF_21_FX4::ReportBadBlock(u16 socket_mask, u32 blk) {
  const int r = BadBlockMgr::ReportBadBlock(socket_mask, blk);
  if (r != 0) return r;
  if (blk < m_FXstartBlock) return Qmp()->ReportBadBlock(socket_mask, blk);
  if (blk < m_dev_blocks) return Fx()->ReportBadBlock(socket_mask, blk - m_FXstartBlock);
  return 0;
}

void BBMgr_QualcommMPF_21_FX4::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  Qmp()->NewDevicesNotify();
  Fx()->NewDevicesNotify();
}

int BBMgr_QualcommMPF_21_FX4::BadBlocksReadNotify() {
  int r = BadBlockMgr::BadBlocksReadNotify();
  if (r != 0) return r;
  r = Qmp()->BadBlocksReadNotify();
  if (r != 0) return r;
  return Fx()->BadBlocksReadNotify();
}
