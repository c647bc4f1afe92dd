#include "schemes/reserved/IceraLayout.h"

#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/reserved/RbaMap.h"

namespace reserved {

const char* const IceraLayout::kAllocRefused = "Allocation of ICERA buffers Failed.";

namespace {

const char kHeaderCopies[] = "ICERA: Header Copies";
const char kStartBlock[] = "ICERA: Filesystem Start Block";

const char* const kStartNames[IceraLayout::kPartitions] = {
    kStartBlock, "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
const char* const kBlocksNames[IceraLayout::kPartitions] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};

int Shown(u32 s) { return (int)BadBlockMgr::SocketNumChange(s + 1); }

}  // namespace

// ---------------------------------------------------------------- Initialize

void IceraLayout::Initialize() {
  dbgprintf("BBMgr_ICERA::Initialize ()\n");
  dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
            (int)m.m_mainarea_sz_bytes, (int)m.m_spare_sz_bytes, (int)m.m_page_sz_bytes);
  m.BadBlockMgr::Initialize();
  FlashProgAPI* api = m.m_flashapi_p;
  // One bitmap page lists every block of the device.
  if ((u64)m.m_dev_blocks > (u64)m.m_mainarea_sz_bytes * 8) {
    api->ErrorRaise(552, __LINE__, m_codec.file, "Device too large for the ICERA bad block bitmap");
    return;
  }
  // The code fields of the last pieces would lie past the page.
  if ((u64)m.m_mainarea_sz_bytes + (u64)kPieceSpare * Pieces() > m.m_page_sz_bytes) {
    api->ErrorRaise(552, __LINE__, m_codec.file, "Spare area too small for the ICERA table pages");
    return;
  }
  if (!SettingsRead() || !PartitionsSet()) return;

  // H + B x C in 64 bits: a product that wraps must not pass.
  const u64 boot_end =
      (u64)m_dwNumHeaderCpy + (u64)m_dwBootCodeBlocks * (u64)m_dwBootCodeCopies;
  if (m_dwImageFSStartBlock < boot_end) {
    api->ErrorRaise(553, __LINE__, m_codec.file, "Filesystem start block error");
    return;
  }
  m_BootSpareBlks = m_dwImageFSStartBlock - (u32)boot_end;

  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    bbm::HostArray<u8>* const bufs[3] = {&m_HeaderPage_p[s], &m_BitmapPage_p[s], &m_EccPage_p[s]};
    for (bbm::HostArray<u8>* b : bufs)
      if (!*b && b->Alloc(api, m.m_page_sz_bytes, kAllocRefused, __LINE__, m_codec.file, 0xFF) ==
                     nullptr)
        return;
  }
  JobMapSet();

  m_usRBAStart = m.m_dev_blocks - m.m_blk_bad_max;
  m_usRBASize = m.m_blk_bad_max;
  m_usUBAStart = 0;
  if (!RbaMap::LayoutCheck(m, m_usUBAStart, m_usRBAStart, m_usRBASize, false, m_codec.file))
    return;
  api->BlockFlagsApply();
  if (!m_BadBlockInfo_p && m_BadBlockInfo_p.Take(api, m.m_dev_blocks, 0) == nullptr) {
    api->ErrorRaise(32, __LINE__, m_codec.file, "assert failed: m_BadBlockInfo_p");
    return;
  }
  m_LastTablePage = -1;

  dbgprintf("BBMgr_ICERA:\n");
  dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n",
            (int)m_dwNumHeaderCpy, (int)m_dwMaxBBallowedWithinHeaderArea);
  dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
            (int)m_dwBootCodeBlocks, (int)m_dwBootCodeCopies, (int)m_dwImageFSStartBlock);
  for (u32 j = 0; j < kPartitions; ++j)
    if (InUse(j))
      dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                (int)j, (int)m_FSPartStart[j], (int)m_FSPartBlocks[j], (int)m_FSPartMaxBB[j]);
}

bool IceraLayout::SettingsRead() {
  FlashProgAPI* api = m.m_flashapi_p;
  const char* const file = m_codec.file;
  // With no header copy the table walk would read nothing and still pass.
  m_dwNumHeaderCpy = bbm::SettingGet(api, kHeaderCopies, 4, 1, 0xFFFFFFFFu, __LINE__, file);
  m_dwBootCodeBlocks = 1;
  api->SpecialFeatureGet("ICERA: Boot Code Blocks", &m_dwBootCodeBlocks);
  m_dwBootCodeCopies = 4;
  api->SpecialFeatureGet("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
  // The spare blocks below F are left out of the job map, which ends at
  // NumBlocksProgGet.
  m_dwImageFSStartBlock = bbm::SettingGet(api, kStartBlock, 16, 0, NumBlocksProgGet(), __LINE__,
                                          file);
  m_dwMaxBBallowedWithinHeaderArea = 0;
  api->SpecialFeatureGet("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);
  if (m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1) {
    api->ErrorRaise(553, __LINE__, file, "Too many BB allowed in header area!");
    return false;
  }
  return true;
}

bool IceraLayout::PartitionsSet() {
  FlashProgAPI* api = m.m_flashapi_p;
  const u32 prog = NumBlocksProgGet();
  m_FSPartStart[0] = m_dwImageFSStartBlock;
  for (u32 i = 1; i < kPartitions; ++i) {
    u32 v = 0;
    m_FSPartStart[i] = prog;
    if (api->SpecialFeatureGet(kStartNames[i], &v) && v > m_FSPartStart[i - 1] && v < prog)
      m_FSPartStart[i] = v;
  }
  for (u32 i = 0; i < kPartitions; ++i) {
    const u32 rest = m_FSPartStart[i] < prog ? prog - m_FSPartStart[i] : 0;
    u32 v = 0;
    m_FSPartBlocks[i] = rest;
    if (api->SpecialFeatureGet(kBlocksNames[i], &v) && v != 0 && v < rest) m_FSPartBlocks[i] = v;
  }
  for (u32 j = 0; j < kPartitions; ++j) {
    m_FSPartMaxBB[j] = 0;
    if (!InUse(j)) continue;
    const s64 end = (s64)m_FSPartStart[j] + m_FSPartBlocks[j];
    u32 k = j + 1;
    while (k < kPartitions && !(InUse(k) && m_FSPartStart[k] > m_FSPartStart[j])) ++k;
    if (k == kPartitions) {
      m_FSPartMaxBB[j] = m.m_blk_bad_max;
      continue;
    }
    const s64 room = (s64)m_FSPartStart[k] - end;
    if (room < 0) {
      dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, "
                "bb max = #%d\n",
                (int)j, (int)m_FSPartStart[j], (int)m_FSPartBlocks[j], (int)room);
      dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", (int)k, (int)m_FSPartStart[k]);
      api->ErrorRaise(553, __LINE__, m_codec.file, "FS partition settings overlapped!");
      return false;
    }
    m_FSPartMaxBB[j] = (u32)room;
  }
  return true;
}

void IceraLayout::JobMapSet() {
  FlashProgAPI* api = m.m_flashapi_p;
  bbm::ProgramMapSet(api, m.m_dev_blocks, m_dwImageFSStartBlock - m_BootSpareBlks, m_BootSpareBlks,
                     false);
  const u32 prog = NumBlocksProgGet();
  for (u32 b = m_dwImageFSStartBlock; b < prog; ++b)
    if (FindFSPartition(b) < 0) api->BlockFlagSet(BLOCK_MAP_PROGRAM, b, false);
}

bool IceraLayout::InUse(u32 j) const {
  return m_FSPartStart[j] < NumBlocksProgGet() && m_FSPartBlocks[j] != 0;
}

int IceraLayout::FindFSPartition(u32 blk) const {
  for (u32 j = 0; j < kPartitions; ++j)
    if (InUse(j) && blk >= m_FSPartStart[j] && (u64)blk < (u64)m_FSPartStart[j] + m_FSPartBlocks[j])
      return (int)j;
  return -1;
}

u32 IceraLayout::NumBlocksProgGet() const {
  const u32 usable = m.m_dev_blocks > m.m_blk_bad_max ? m.m_dev_blocks - m.m_blk_bad_max : 0;
  return m.m_img_blocks < usable ? m.m_img_blocks : usable;
}

void IceraLayout::Free() noexcept {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    m_HeaderPage_p[s].Free();
    m_BitmapPage_p[s].Free();
    m_EccPage_p[s].Free();
  }
  m_BadBlockInfo_p.Free();
}

// ---------------------------------------------------------------- translation

void IceraLayout::Translate(u32 logical, u32 phys[4]) {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) phys[s] = logical;
  if (logical < m_dwNumHeaderCpy) return;
  u32 start = m_dwNumHeaderCpy;
  if (logical >= m_dwImageFSStartBlock) {
    const int j = FindFSPartition(logical);
    start = j >= 0 ? m_FSPartStart[j] : m_dwImageFSStartBlock;
  }
  m.BlockNumTranslate_Skip(logical, phys, start);
}

bool IceraLayout::BootPlace(u64 logical, u32 phys[4]) {
  if (logical >= m.m_dev_blocks) {
    m.m_flashapi_p->ErrorRaise(40, __LINE__, m_codec.file, nullptr);
    return false;
  }
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) phys[s] = (u32)logical;
  m.BlockNumTranslate_Skip((u32)logical, phys, m_dwNumHeaderCpy);
  return true;
}

bool IceraLayout::Listed(u32 s, u32 blk) const {
  const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  if (list == nullptr) return false;
  for (u32 i = 0; i < m.m_num_listed[s]; ++i)
    if (list[i].blk == blk) return true;
  return false;
}

// ---------------------------------------------------------------- table pages

void IceraLayout::Exchange(u8* page) const { m.BBMgr_SwapEndian(page, 0, nullptr, 0); }

bool IceraLayout::HeaderBuild(u32 n) {
  const u64 h = m_dwNumHeaderCpy, b = m_dwBootCodeBlocks;
  u32 at[kBootFields + 1][4];
  for (u32 c = 0; c < kBootFields; ++c)
    if (!BootPlace(h + c * b, at[c])) return false;
  if (m_codec.boot_end_field && !BootPlace(h + kBootFields * b - 1, at[kBootFields])) return false;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    u8* p = m_HeaderPage_p[s].get();
    Exchange(p);
    st_le32(p + 16, m.m_dev_blocks);
    st_le32(p + 20, n);
    for (u32 c = 0; c < kBootFields; ++c) st_le32(p + 24 + 4 * c, at[c][s]);
    if (m_codec.boot_end_field) st_le32(p + 56, at[kBootFields][s]);
    st_le32(p, m_codec.checksum(p + 4, (int)kSumBytes));
  }
  return true;
}

void IceraLayout::BitmapBuild() {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    u8* p = m_BitmapPage_p[s].get();
    std::memset(p, 0x00, m.m_mainarea_sz_bytes);
    std::memset(p + m.m_mainarea_sz_bytes, 0xFF, m.m_page_sz_bytes - m.m_mainarea_sz_bytes);
    for (u32 i = 0; i < m.m_num_listed[s]; ++i) {
      const u32 blk = m.m_bad_list_p[s][i].blk;
      if (blk < m.m_dev_blocks) p[blk / 8] |= (u8)(1u << (blk % 8));
    }
  }
}

void IceraLayout::PageData(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                           ImagePageInfo& impi) {
  m.BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk >= m_dwNumHeaderCpy || data[0] == nullptr) return;
  if (page <= 1) {
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
      if (!m_HeaderPage_p[s] || !m_BitmapPage_p[s] || !m_EccPage_p[s]) {
        m.m_flashapi_p->ErrorRaise(553, __LINE__, m_codec.file, kAllocRefused);
        return;
      }
    if (page == 0) {
      for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
        std::memcpy(m_HeaderPage_p[s].get(), data[0], m.m_page_sz_bytes);
      if (!HeaderBuild(blk)) return;
    } else {
      BitmapBuild();
    }
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
      u8* out = m_EccPage_p[s].get();
      std::memset(out, 0xFF, m.m_page_sz_bytes);
      std::memcpy(out, (page == 0 ? m_HeaderPage_p[s] : m_BitmapPage_p[s]).get(),
                  m.m_page_sz_bytes);
      m_codec.code(m, out);
      Exchange(out);
      data[s] = out;
    }
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  }
  if (m_dwMaxBBallowedWithinHeaderArea == 0) return;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
    if (Listed(s, blk)) {
      data[s] = nullptr;
      mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    }
}

// ---------------------------------------------------------------- power-up

bool IceraLayout::SocketRefuse(u32 s, const char* text) {
  m.m_flashapi_p->EventLogPost(text);
  return m.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0;
}

int IceraLayout::ReadNotify() {
  const int base = m.BadBlockMgr::BadBlocksReadNotify();
  if (base == 1) return base;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  const u32 h = m_dwNumHeaderCpy, f = m_dwImageFSStartBlock;
  char text[160];
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    // A socket the base check failed (or one never active) is not weighed.
    if (!(active & (1u << s))) continue;
    u32 head = 0, boot = 0, part[kPartitions] = {0, 0, 0, 0, 0};
    for (u32 i = 0; i < m.m_num_listed[s]; ++i) {
      const u64 b = m.m_bad_list_p[s][i].blk;
      if (b < h) ++head;
      else if (b < f) ++boot;
      for (u32 j = 0; j < kPartitions; ++j)
        if (InUse(j) && b >= m_FSPartStart[j] &&
            b < (u64)m_FSPartStart[j] + m_FSPartBlocks[j] + m_FSPartMaxBB[j])
          ++part[j];
    }
    if (head > m_dwMaxBBallowedWithinHeaderArea) {
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d "
                    "BB allowed\n",
                    (int)head, Shown(s), (int)m_dwMaxBBallowedWithinHeaderArea);
      if (SocketRefuse(s, text)) return 1;
    } else if (boot > m_BootSpareBlks) {
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks(%d) within boot code copy area on DUT%d, only "
                    "#%d BB allowed\n",
                    (int)boot, Shown(s), (int)m_BootSpareBlks);
      if (SocketRefuse(s, text)) return 1;
    } else {
      for (u32 j = 0; j < kPartitions; ++j) {
        if (!InUse(j) || part[j] <= m_FSPartMaxBB[j]) continue;
        std::snprintf(text, sizeof text,
                      "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only "
                      "#%d BB allowed\n",
                      (int)part[j], (int)j, Shown(s), (int)m_FSPartMaxBB[j]);
        if (SocketRefuse(s, text)) return 1;
      }
    }
  }
  return 0;
}

// ---------------------------------------------------------------- table walk

int IceraLayout::InitialHandleBBMark() {
  m_LastTablePage = -1;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p.get(), 0, m.m_dev_blocks);
  return 1;
}

int IceraLayout::TableQueryPage(int idx, int& blk, int& page) const {
  if (idx < 0 || (u32)idx >= m_dwNumHeaderCpy) return 0;
  blk = idx;
  page = 1;
  return 1;
}

void IceraLayout::Unpack(u8* dst, u16* src) {
  std::memset(dst, 0xFF, m.m_page_sz_bytes);
  m.BBTable_Flexmemcpy(dst, reinterpret_cast<u8*>(src), 0, 0);
  Exchange(dst);
}

int IceraLayout::TableAnalyzeResult(int idx, u16** data) {
  if (idx < 0 || (u32)idx >= m_dwNumHeaderCpy || data == nullptr) return 0;
  u8* info = m_BadBlockInfo_p.get();
  if (info == nullptr) return 0;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s))) continue;
    u8* page = m_EccPage_p[s].get();
    if (page == nullptr || data[s] == nullptr) return 0;
    Unpack(page, data[s]);
    if (!m_codec.check(m, page, idx, s)) return 0;
    Unpack(page, data[s]);
    // A socket never programs a header copy in a block it holds bad, so a
    // copy that lists its own block was not written by this layout: a
    // factory-marked block (main FF, spare 00) passes the 2-byte code.
    if (page[idx / 8] & (1u << (idx % 8))) {
      dbgprintf("ICERA header copy #%d lists its own block as bad on DUT%d\n", idx, Shown(s));
      return 0;
    }
    // Only the device's blocks: a last byte's high bits lie past them.
    for (u32 blk = 0; blk < m.m_dev_blocks; ++blk)
      if (page[blk / 8] & (1u << (blk % 8))) info[blk] |= (u8)(1u << s);
  }
  m_LastTablePage = idx;
  return 1;
}

int IceraLayout::GetBadBlockInfo(u8* info) const {
  if (info == nullptr || !m_BadBlockInfo_p ||
      m_LastTablePage != (s32)m_dwNumHeaderCpy - 1)
    return 0;
  std::memcpy(info, m_BadBlockInfo_p.get(), m.m_dev_blocks);
  return 1;
}

}  // namespace reserved
