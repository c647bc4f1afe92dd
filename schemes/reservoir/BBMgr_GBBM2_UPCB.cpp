// BBMgr_GBBM2_UPCB: the GBBM2 layout with a movable LPCB image; the shared
// work is the reservoir core's and the GBBM2 page set's.
#include "schemes/reservoir/BBMgr_GBBM2_UPCB.h"

#include <cstdio>
#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = kGbbm2UpcbFile;
const char* const kLpcbLocation = "LPCB location in image file";
const u32 kLpcbOffset = 2;  // the LPCB's slot after the user blocks

}  // namespace

BadBlockMgr* BBMgr_GBBM2_UPCB::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GBBM2_UPCB>(p);
}

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() {
  dbgprintf("BBMgr_GBBM2_UPCB: dtor\n");
  BuffersFree();
}

void BBMgr_GBBM2_UPCB::BuffersFree() {
  m_pcb.BuffersFree();
  delete[] m_extra_page_p;
  m_extra_page_p = nullptr;
}

void BBMgr_GBBM2_UPCB::Initialize() {
  m_core.LimitRead();
  BadBlockMgr::Initialize();
  m_pcb.BuffersPrepare();
  if (m_extra_page_p == nullptr) m_extra_page_p = new u8[m_page_sz_bytes];
  memset(m_extra_page_p, 0xFF, m_page_sz_bytes);
  m_core.AreasRead();
  m_core.OsSettingsRead();
  m_core.UnlockedStartPost();

  u32 location = 0;
  SFValueGetPrivate(kLpcbLocation, &location, __LINE__, kFile);
  char line[96];
  switch (location) {
    case 0:
      snprintf(line, sizeof line, "m_LPCB_Location=0, Next block after UPCB#2");
      break;
    case 1:
      snprintf(line, sizeof line, "m_LPCB_Location=1, Last block of device image");
      break;
    case 2:
      snprintf(line, sizeof line, "m_LPCB_Location=2, Last block of device image (DLL handle)");
      break;
    default:
      snprintf(line, sizeof line, "Error: m_LPCB_Location = %d is larger than 2", (int)location);
      break;
  }
  LogPost(line);
  m_LPCB_Location = location == 1 ? 1 : 0;

  m_core.AreasCheck();
  // The read range holds the PCB blocks, so no block is taken into the
  // job maps: they follow the user's choice.
  m_core.PcbMapsSelect(NumBlocksReadGet(), NumBlocksProgGet());
}

void BBMgr_GBBM2_UPCB::BlockNumTranslate(u32 logical, u32 phys[4]) {
  m_core.Translate(logical, phys, NumBlocksProgGet());
}

u32 BBMgr_GBBM2_UPCB::NumBlocksProgGet() { return m_core.m_usUBABlkAmount + PCB_BLOCKS; }

u32 BBMgr_GBBM2_UPCB::NumBlocksReadGet() { return m_core.m_usUBABlkAmount + PCB_BLOCKS; }

u32 BBMgr_GBBM2_UPCB::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return m_core.WordsProgPerPage(blk);
}

u32 BBMgr_GBBM2_UPCB::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return m_core.WordsReadPerPage();
}

void BBMgr_GBBM2_UPCB::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                   ImagePageInfo& impi) {
  if (m_pcb.UserPageServe(blk, page, mode, data, impi, NumBlocksProgGet())) return;
  // Page 0 of each PCB block on large pages lies over an image page.
  const u8* base = nullptr;
  if (page == 0 && (m_page_size == 1024 || m_page_size == 2048)) {
    DATA_MODE_E image_mode = DATA_MODE_SAME_FOR_ALL;
    u8* image[4] = {nullptr, nullptr, nullptr, nullptr};
    if (blk - m_core.m_usUBABlkAmount == kLpcbOffset && m_LPCB_Location == 1)
      PageDataGetExtra(m_dev_blocks - 1, 0, image_mode, image, impi);
    else
      BadBlockMgr::PageDataGet(blk, page, image_mode, image, impi);
    if (image[0] == nullptr) return;
    base = image[0];
  }
  m_pcb.Place(blk, page, mode, data, impi, base);
}

bool BBMgr_GBBM2_UPCB::InWindow(u32 blk, u32 page, const ImagePageInfo& impi) const {
  const u64 offset = ((u64)blk * m_pages_per_blk + page) * m_page_sz_bytes;
  u64 win_off = impi.beg_offset64;
  if (win_off == ~(u64)0) win_off = ((u64)impi.beg_offset_hi << 32) | impi.beg_offset_lo;
  if (impi.beg_data_p == nullptr || impi.end_data_p < impi.beg_data_p) return false;
  const u64 win_len = (u64)(impi.end_data_p - impi.beg_data_p) + 1;
  return offset >= win_off && offset - win_off + m_page_sz_bytes <= win_len;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  if (m_LPCB_Location != 1 || blk != m_core.m_usUBABlkAmount + kLpcbOffset) {
    BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
    return;
  }
  // A page stored in the scheme's own buffer would never reach the image:
  // outside the window the LPCB's pages go to its own logical block.
  if (!InWindow(m_dev_blocks - 1, page, impi)) {
    if (!m_read_moved_posted) {
      LogPost("LPCB read back at its own block: last image block outside the window");
      m_read_moved_posted = true;
    }
    BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
    return;
  }
  DATA_MODE_E mode = DATA_MODE_SAME_FOR_ALL;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  PageDataGetExtra(m_dev_blocks - 1, page, mode, data, impi);
  dst = data[0];
}

int BBMgr_GBBM2_UPCB::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return PCBBufferGenerate();
}

int BBMgr_GBBM2_UPCB::PCBBufferGenerate() { return m_pcb.Generate(CalculateReplacementBlks()); }

int BBMgr_GBBM2_UPCB::CalculateReplacementBlks() { return m_core.ReplacementsCalculate(); }

void BBMgr_GBBM2_UPCB::PageDataGetExtra(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                        ImagePageInfo& impi) {
  mode = DATA_MODE_SAME_FOR_ALL;
  const u64 offset = ((u64)blk * m_pages_per_blk + page) * m_page_sz_bytes;
  const u64 img_end = (u64)m_img_blocks * m_pages_per_blk * m_page_sz_bytes;
  if (offset >= img_end || page >= m_pages_per_blk) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  u8* p = nullptr;
  if (InWindow(blk, page, impi)) {
    p = WindowPage(blk, page, impi, kFile);
  } else {
    if (m_extra_page_p == nullptr) {
      Raise(32, __LINE__, kFile, "not intialized");
      return;
    }
    u8* dst = m_extra_page_p;
    // A short copy is a failed one.
    if (offset > 0xFFFFFFFFull ||
        m_flashapi_p->ImageBufGet((u32)offset, &dst, m_page_sz_bytes) < m_page_sz_bytes) {
      Raise(40, __LINE__, kFile, nullptr);
      return;
    }
    p = m_extra_page_p;
  }
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = p;
}

void BBMgr_GBBM2_UPCB::SetSpareAreaValues(u8* data, u8* spare, u8 special_block) {
  m_pcb.SmallSpareWrite(data, spare, special_block);
}

void BBMgr_GBBM2_UPCB::SetSpareAreaValuesLargeDW(u8* /*data*/, u8* spare, u8 special_block) {
  m_pcb.LargeSpareWrite(spare, special_block);
}
