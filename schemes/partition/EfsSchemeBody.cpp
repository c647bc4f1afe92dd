// EfsSchemeBody: settings, maps, socket checks and translation of the EFS
// schemes.
//
//   B = 20, I = D = 24, socket list {5, 17} on 64 blocks (P = 60):
//   logical  0..4  5..15  16..19 | 20..23 | 24..59
//   physical 0..4  6..16  18..21 | --     | 24..59
//   with the padding walk: 20 -> 22, 21 -> 23, 22 and 23 unmapped (they
//   would reach D) and out of the erase map.
#include "schemes/partition/EfsSchemeBody.h"

#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"

namespace {

const char* const kMallocFailed = "Malloc is not successful.";
const size_t kLogBufSize = 100;  // the event-line buffer

// Where a walk stands in a socket's ascending list: the next entry to
// look at, and the next physical block to give out.
struct ListCursor {
  u32 k;
  u64 p;
};

// Logical first .. first + count - 1 onto the socket's good blocks from c.p
// upward; a run of listed blocks is stepped over at once, but only below
// limit, and a block that would land at limit or above stays unmapped.
void WalkRun(const BadBlockMgr& m, u32 s, u32* map, u32 first, u32 count, ListCursor& c,
             u64 limit = ~(u64)0) {
  const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  const u32 listed = list != nullptr ? m.m_num_listed[s] : 0;
  for (u32 j = first; j - first < count; ++j) {
    while (c.p < limit && c.k < listed && list[c.k].blk == c.p) {
      ++c.p;
      ++c.k;
    }
    map[j] = c.p < limit ? (u32)c.p++ : efs::kUnmapped;
  }
}

// A cursor at physical block p, past the listed entries below it.
ListCursor CursorAt(const BadBlockMgr& m, u32 s, u32 p) {
  ListCursor c{0, p};
  const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  const u32 listed = list != nullptr ? m.m_num_listed[s] : 0;
  while (c.k < listed && list[c.k].blk < p) ++c.k;
  return c;
}

// Socket s's listed blocks in [lo, hi].
u32 ListedIn(const BadBlockMgr& m, u32 s, u32 lo, u32 hi) {
  const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  if (list == nullptr) return 0;
  u32 n = 0;
  for (u32 k = 0; k < m.m_num_listed[s]; ++k) n += list[k].blk >= lo && list[k].blk <= hi;
  return n;
}

}  // namespace

template <const efs::EfsDescr& D>
void EfsSchemeBody<D>::Initialize() {
  BadBlockMgr::Initialize();
  FlashProgAPI* api = m_flashapi_p;
  api->SpecialFeatureGet(m_pszDevFSStartSF, &m_dwDevFSStartBlock);
  api->SpecialFeatureGet(m_pszImageFSStartSF, &m_dwImageFSStartBlock);
  api->SpecialFeatureGet(m_pszBootCodeSizeSF, &m_dwBootCodeBlocks);
  const u32 dev_start = m_dwDevFSStartBlock, img_start = m_dwImageFSStartBlock;
  const u32 boot = m_dwBootCodeBlocks;
  if (dev_start < img_start) {
    Raise(553, __LINE__, D.file, "Device FS start is less than the Image FS start.");
    return;
  }
  // The three numbers index the maps and the job map: D inside the device,
  // and the boot/code part below D (else its allowance D - B would wrap and
  // the part run into the file system). With I <= D every index is then
  // inside the device.
  if (dev_start >= m_dev_blocks) {
    bbm::SettingRangeCheck(api, m_pszDevFSStartSF, dev_start, 0, m_dev_blocks - 1, __LINE__,
                           D.file);
    return;
  }
  if (boot > dev_start) {
    bbm::SettingRangeCheck(api, m_pszBootCodeSizeSF, boot, 0, dev_start, __LINE__, D.file);
    return;
  }
  m_dwMaxBBBeforeFS = dev_start - boot;

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pdwBlockMap[s]) continue;
    if (!m_pdwBlockMap[s].Alloc(api, m_dev_blocks, kMallocFailed, __LINE__, D.file, 0xFF)) return;
  }

  if (img_start > boot) {
    bbm::ProgramMapSet(api, m_dev_blocks, boot, img_start - boot, false);
    api->BlockFlagsApply();
  }
}

template <const efs::EfsDescr& D>
void EfsSchemeBody<D>::BlockNumTranslate(u32 logical, u32 phys[4]) {
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (logical >= m_dev_blocks || !m_pdwBlockMap[s]) {
      Raise(40, __LINE__, D.file, nullptr);
      return;
    }
    // A file system that does not fit between D and the device end maps
    // past it: refused, never written in place.
    const u32 p = m_pdwBlockMap[s][logical];
    if (p != efs::kUnmapped && p >= m_dev_blocks && (active & (1u << s))) {
      Raise(40, __LINE__, D.file, nullptr);
      return;
    }
    phys[s] = p;
  }
}

template <const efs::EfsDescr& D>
int EfsSchemeBody<D>::SocketsCheck(const efs::EfsChecks& checks) {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  const u32 dev_start = m_dwDevFSStartBlock, allowance = m_dwMaxBBBeforeFS;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const u32 listed = m_num_listed[s];
    const int shown = (int)SocketNumChange(s + 1);
    char line[kLogBufSize] = "";
    if (checks.reserve_row) {
      if (listed > m_blk_bad_max || listed > allowance)
        TextAppend(line, sizeof line, "Reserved block array too small, need:%d blocks on DUT%d \n",
                   (int)listed, shown);
    } else if (listed > m_blk_bad_max) {
      TextAppend(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                 (int)listed, shown, (int)m_blk_bad_max);
    }
    if (line[0] == '\0' && checks.fs_start_row && ListedIn(*this, s, dev_start, dev_start) != 0)
      TextAppend(line, sizeof line, "Device FS Start block is bad on DUT %d.", shown);
    if (line[0] == '\0' && checks.padding_row && ListedIn(*this, s, 0, dev_start) > allowance)
      TextAppend(line, sizeof line,
                 "There are too many bad blocks before the FS start on the device need:%d blocks "
                 "of padding on DUT%d \n",
                 (int)allowance, shown);
    if (line[0] == '\0') continue;
    LogPost(line);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
  }
  if (result == 0) MapBlocks();
  return result;
}

template <const efs::EfsDescr& D>
void EfsSchemeBody<D>::MapBlocks() {
  const u32 boot = m_dwBootCodeBlocks, img_start = m_dwImageFSStartBlock;
  const u32 dev_start = m_dwDevFSStartBlock;
  const u32 fs_first = boot > img_start ? boot : img_start;
  const u32 count = NumBlocksProgGet();
  // Initialize has kept B and I at or below D, and D below the device, so
  // every logical block written here indexes the maps.
  const u32 padding = img_start > boot ? img_start - boot : 0;
  u32 erase_edits = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_pdwBlockMap[s].get();
    if (map == nullptr) continue;
    std::memset(map, 0xFF, (size_t)m_dev_blocks * sizeof(u32));
    ListCursor c = CursorAt(*this, s, 0);
    WalkRun(*this, s, map, 0, boot, c);
    if (D.padding_walk && padding != 0) {
      WalkRun(*this, s, map, boot, padding, c, dev_start);
      for (u32 j = boot; j < img_start; ++j) {
        if (map[j] != efs::kUnmapped) continue;
        // The erase map is the host's, shared by the four sockets.
        m_flashapi_p->BlockFlagSet(BLOCK_MAP_ERASE, j, false);
        ++erase_edits;
      }
    }
    if (count > fs_first) {
      c = CursorAt(*this, s, dev_start);
      WalkRun(*this, s, map, fs_first, count - fs_first, c);
    }
  }
  if (erase_edits != 0) m_flashapi_p->BlockFlagsApply();
}

template class EfsSchemeBody<efs::kQualcommEfs>;
template class EfsSchemeBody<efs::kQualcommSkipEfs>;
