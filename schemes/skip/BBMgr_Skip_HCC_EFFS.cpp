#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"

#include <cstring>

#include "ecc/crc.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = skipfamily::kSkipHccEffsFile;

const u32 kMain = 2048;       // main area the layout is fixed for
const u32 kSpareNeeded = 12;  // spare bytes the layout writes
const u32 kListStart = 10;    // first list entry


}  // namespace

BadBlockMgr* BBMgr_Skip_HCC_EFFS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_HCC_EFFS>(p);
}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() {
  dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
  m_page_buf_p.Free();
}

void BBMgr_Skip_HCC_EFFS::Initialize() {
  // On any other geometry the fields would land past the page or in the
  // wrong bytes.
  if (m_mainarea_sz_bytes != kMain || m_spare_sz_bytes < kSpareNeeded) {
    Raise(552, __LINE__, kFile, "HCC EFFS list page needs 2048 + 12 or more bytes per page");
    return;
  }
  BadBlockMgr::Initialize();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_page_buf_p[s]) continue;
    if (m_page_buf_p[s].Alloc(m_flashapi_p, m_page_bytes, "Allocation of HCC EFFS page Failed.",
                              __LINE__, kFile) == nullptr)
      return;
  }
  // Until the first scan each page carries an empty list.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) BuildListPage(s);
}

int BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  // Every socket's page, also for sockets the base check refused.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf_p[s]) {
      Raise(32, __LINE__, kFile, "not intialized");
      return result;
    }
    BuildListPage(s);
  }
  return result;
}

void BBMgr_Skip_HCC_EFFS::BuildListPage(u32 s) {
  u8* page = m_page_buf_p[s].get();
  std::memset(page, 0xFF, m_page_bytes);
  static const u8 kHead[4] = {0x42, 0x23, 0x1A, 0xBB};
  static const u8 kSpareSig[4] = {0x53, 0x74, 0x98, 0x78};
  std::memcpy(page, kHead, sizeof kHead);
  std::memcpy(page + kMain + 8, kSpareSig, sizeof kSpareSig);
  // The list stays inside the main area; the base check keeps it far
  // shorter on every device this scheme accepts.
  u32 n = m_num_listed[s];
  const u32 room = (kMain - kListStart) / 2;
  if (n > room) n = room;
  st_le16(page + 8, (u16)n);
  for (u32 j = 0; j < n; ++j) st_le16(page + kListStart + 2 * j, (u16)m_bad_list_p[s][j].blk);
  CalculateECC_Page63_CRC32(page + 4, page + 8, kMain - 8);
  CalculateECC_SpareArea(page + kMain + 4, page, kMain);
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                      ImagePageInfo& impi) {
  if (blk != 0 || page != m_pages_per_blk - 1) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf_p[s]) {
      Raise(32, __LINE__, kFile, "not intialized");
      return;
    }
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_page_buf_p[s].get();
  mode = DATA_MODE_PER_SOCKET;
}

unsigned long BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(unsigned char* out,
                                                             unsigned char* data,
                                                             unsigned long len) {
  return ecc::HccCrc(out, data, len);
}

unsigned long BBMgr_Skip_HCC_EFFS::CRC32Helper(unsigned long crc, unsigned char b) {
  return ecc::HccCrcStep((u32)crc, b);
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(unsigned char* out, unsigned char* data,
                                                 unsigned long len) {
  ecc::HccSpareCode(out, data, len);
}
