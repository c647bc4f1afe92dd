// The reservoir core: settings, area checks, PCB and replacement choice,
// translation.
#include "schemes/reservoir/ReservoirCore.h"

#include <cstdio>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace reservoir {

namespace {
const char* const kUnlockedStart = "Unlocked area: Start block";
const char* const kOsStart = "OS: Start block";
const char* const kOsBlocks = "OS: Number of blocks";
}  // namespace

void ReservoirCore::Raise(u32 code, u16 line, const char* text) {
  if (m_mgr.m_flashapi_p != nullptr)
    m_mgr.m_flashapi_p->ErrorRaise(code, line, m_file, text);
  else
    ExcErrorMsg(code, line, m_file, text);
}

void ReservoirCore::Post(const char* text) {
  if (m_mgr.m_flashapi_p != nullptr) m_mgr.m_flashapi_p->EventLogPost(text);
}

bool ReservoirCore::MapFits(u32 d, u32 entries, int& result) {
  if (m_mgr.m_num_listed[d] <= entries) return true;
  char line[96];
  snprintf(line, sizeof line, "Map table is too small for %d blocks on DUT%d \n",
           (int)m_mgr.m_num_listed[d], (int)(d + 1));
  Post(line);
  if (m_mgr.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << d), 0, 1) == 0) result = 1;
  return false;
}

void ReservoirCore::LimitRead() {
  m_mgr.SFValueGetPrivate(kUnlockedStart, &m_UnlockedAreaStartBlk, __LINE__, m_file);
  u32 rba_blocks = 0;
  m_mgr.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_size, &rba_blocks, __LINE__, m_file);
  // The limit sizes the lists: it must neither wrap nor exceed the device.
  if (rba_blocks < PcbBlocks()) {
    Raise(553, __LINE__, "RBA area: Number of blocks is below the number of PCB blocks");
    return;
  }
  if (rba_blocks > m_mgr.m_dev_blocks) {
    Raise(553, __LINE__, "RBA area exceeds device size.");
    return;
  }
  m_mgr.m_blk_bad_max = rba_blocks - PcbBlocks();
}

void ReservoirCore::RbaRead() {
  m_mgr.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, m_file);
  m_mgr.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, m_file);
}

void ReservoirCore::AreasRead() {
  char line[96];
  RbaRead();
  snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", (int)m_usRBAStartNo,
           (int)m_usRBABlkAmount);
  Post(line);
  m_mgr.SFValueGetPrivate(BadBlockMgr::m_spec_func_UBA_start, &m_usUBAStartNo, __LINE__, m_file);
  snprintf(line, sizeof line, "m_usUBAStartNo=%d", (int)m_usUBAStartNo);
  Post(line);
}

void ReservoirCore::OsSettingsRead() {
  u32 unused = 0;
  m_mgr.SFValueGetPrivate(kOsStart, &unused, __LINE__, m_file);
  m_mgr.SFValueGetPrivate(kOsBlocks, &unused, __LINE__, m_file);
}

void ReservoirCore::UnlockedStartPost() {
  char line[64];
  snprintf(line, sizeof line, "m_UnlockedAreaStartBlk=%d", (int)m_UnlockedAreaStartBlk);
  Post(line);
}

void ReservoirCore::AreasChecked(const AREA_CHECK_E* checks, u32 n) {
  // Sums in 64 bits: a huge start or size cannot wrap back into the device.
  const u64 dev = m_mgr.m_dev_blocks;
  const u64 img = m_mgr.m_img_blocks;
  const u64 uba = m_usUBAStartNo;
  const u64 rba = m_usRBAStartNo;
  const u64 rba_end = rba + m_usRBABlkAmount;
  const u64 unlocked = m_UnlockedAreaStartBlk;
  // The image must hold the blocks below the UBA and the RBA's share: fewer
  // would give a negative number of user blocks.
  const u64 taken = rba > uba ? uba + m_usRBABlkAmount : uba;
  for (u32 i = 0; i < n; ++i) {
    const char* fail = nullptr;
    switch (checks[i]) {
      case AREA_IMAGE_FITS:
        if (img > dev) fail = "Image blks exceed device blks";
        break;
      case AREA_UBA_IN_DEVICE:
        if (uba >= dev) fail = "UBA area exceeds device size.";
        break;
      case AREA_RBA_IN_DEVICE:
        if (rba_end > dev) fail = "RBA area exceeds device size.";
        break;
      case AREA_RBA_AT_END:
        if (rba_end != dev) fail = "RBA area is not at the end of the device";
        break;
      case AREA_UBA_OUTSIDE_RBA:
        if (rba <= uba && uba <= rba_end) fail = "UBA start block is in RBA area.";
        break;
      case AREA_UNLOCKED_ABOVE_UBA:
        if (unlocked < uba || unlocked < m_unlocked_min)
          fail = "Start of second partition is below UBA start";
        break;
      case AREA_UNLOCKED_BELOW_RBA:
        if (unlocked >= rba) fail = "Start of second partition overlaps with RBA area";
        break;
      case AREA_IMAGE_HOLDS_AREAS:
        if (img < taken) fail = "Image blks too few for UBA and RBA areas";
        break;
      case AREA_IMAGE_COVERS_DEVICE:
        if (img < dev) fail = "Image blks too few for UBA and RBA areas";
        break;
    }
    if (fail != nullptr) {
      Raise(553, __LINE__, fail);
      return;
    }
  }
}

void ReservoirCore::AreasCheck() {
  static const AREA_CHECK_E kChecks[] = {
      AREA_IMAGE_FITS,         AREA_UBA_IN_DEVICE,      AREA_RBA_IN_DEVICE,
      AREA_RBA_AT_END,         AREA_UBA_OUTSIDE_RBA,    AREA_UNLOCKED_ABOVE_UBA,
      AREA_UNLOCKED_BELOW_RBA, AREA_IMAGE_HOLDS_AREAS};
  AreasChecked(kChecks, sizeof kChecks / sizeof kChecks[0]);
  const u64 uba = m_usUBAStartNo;
  const u64 taken = (u64)m_usRBAStartNo > uba ? uba + m_usRBABlkAmount : uba;
  m_usUBABlkAmount = (u32)(m_mgr.m_img_blocks - taken);
}

void ReservoirCore::SlotsTrace() const {
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d)
    if (m_mgr.m_num_listed[d] <= m_mgr.m_blk_bad_max)
      dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", (int)d,
                (int)m_pcb_blk[2][d], (int)d, (int)m_pcb_blk[4][d]);
}

void ReservoirCore::PcbMapsSelect(u32 first, u32 end) {
  FlashProgAPI* api = m_mgr.m_flashapi_p;
  for (u32 l = first; l < end; ++l) {
    api->BlockFlagSet(BLOCK_MAP_PROGRAM, l, true);
    api->BlockFlagSet(BLOCK_MAP_ERASE, l, true);
  }
  api->BlockFlagsApply();
}

u32 ReservoirCore::WordsProgPerPage(u32 logical) const {
  const bool spare = m_mgr.m_prog_spare || IsPcbBlock(logical);
  return m_mgr.m_page_size + (spare ? m_mgr.m_spare_sz_words : 0);
}

u32 ReservoirCore::WordsReadPerPage() const {
  return m_mgr.m_page_size + (m_mgr.m_prog_spare == 1 ? m_mgr.m_spare_sz_words : 0);
}

bool ReservoirCore::IsListed(u32 socket, u32 blk) const {
  const BadBlockMgr::BB_LIST_ENTRY* list = m_mgr.m_bad_list_p[socket];
  for (u32 i = 0; i < m_mgr.m_num_listed[socket]; ++i)
    if (list[i].blk == blk) return true;
  return false;
}

void ReservoirCore::SocketFail(u32 d, const char* fmt, u32 n, int& result) {
  char line[128];
  snprintf(line, sizeof line, fmt, (int)n, (int)(d + 1));
  Post(line);
  m_socket_failed[d] = true;
  if (m_mgr.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << d), 0, 1) == 0) result = 1;
}

int ReservoirCore::ReplacementsCalculate() {
  int result = 0;
  const u32 bottom = m_layout.bottom_pcbs;
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
    const u32 n = m_mgr.m_num_listed[d];
    m_socket_failed[d] = false;
    if (n > m_mgr.m_blk_bad_max) {
      SocketFail(d, "Reserved block array too small, need:%d blocks on DUT%d \n", n, result);
      continue;
    }
    // Signed cursors: t walks down from the last block, b up from the RBA
    // start; neither can wrap, and their crossing is the overflow test.
    s64 t = (s64)m_mgr.m_dev_blocks - 1;
    s64 b = m_usRBAStartNo;
    const s64 dev = m_mgr.m_dev_blocks;
    auto take_top = [&]() -> s64 {
      while (t >= 0 && IsListed(d, (u32)t)) --t;
      return t--;
    };
    auto take_bottom = [&]() -> s64 {
      while (b < dev && IsListed(d, (u32)b)) ++b;
      return b++;
    };
    for (u32 k = 0; k < m_layout.top_pcbs; ++k) m_pcb_blk[bottom + k][d] = (u32)take_top();
    for (u32 k = 0; k < bottom; ++k) m_pcb_blk[k][d] = (u32)take_bottom();
    BadBlockMgr::BB_LIST_ENTRY* list = m_mgr.m_bad_list_p[d];
    for (u32 i = 0; i < n; ++i) {
      const u32 x = list[i].blk;
      if (x < m_replace_from)
        list[i].aux = x;
      else if (x < m_UnlockedAreaStartBlk)
        list[i].aux = (u32)take_top();
      else if (x < m_usRBAStartNo)
        list[i].aux = (u32)take_bottom();
      else
        list[i].aux = x;
    }
    m_bottom_next[d] = (u32)b;
    // The last block taken from the bottom reaches the last taken from the
    // top (or a cursor left the device).
    if (b - 1 >= t + 1 || t < -1 || b > dev) {
      if (m_overflow_line != nullptr) {
        SocketFail(d, m_overflow_line, n, result);
        continue;
      }
      Raise(552, __LINE__, "RBA table overflow");
      return result;
    }
  }
  return result;
}

void ReservoirCore::Translate(u32 logical, u32 phys[4], u32 prog_blocks) {
  if (logical >= prog_blocks) {
    Raise(40, __LINE__, nullptr);
    return;
  }
  if (logical >= m_usUBABlkAmount) {
    const u32 k = logical - m_usUBABlkAmount;
    if (k >= PcbBlocks()) {
      Raise(40, __LINE__, nullptr);
      return;
    }
    for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) phys[d] = m_pcb_blk[k][d];
    return;
  }
  const u64 p = (u64)m_usUBAStartNo + logical;
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) phys[d] = (u32)p;
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
    if (p >= m_mgr.m_dev_blocks) {
      Raise(553, __LINE__, "effective block number exceeds device size");
      return;
    }
    const BadBlockMgr::BB_LIST_ENTRY* list = m_mgr.m_bad_list_p[d];
    for (u32 i = 0; i < m_mgr.m_num_listed[d]; ++i) {
      if (list[i].blk == p) {
        phys[d] = list[i].aux;
        break;
      }
    }
  }
}

}  // namespace reservoir
