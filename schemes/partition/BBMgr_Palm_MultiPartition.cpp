// BBMgr_PalmMP: settings, reserves, translation and the socket checks.
//
//   T = 8, Rb = 2, O = 40, Rt = 4, socket list {3}:
//   logical  0 1 2 3 4 5 | 6 7 (reserve) | 8 ... 35 | 36..39 (reserve) | 40 ...
//   physical 0 1 2 4 5 6 | top good      | 8 ... 35 | top good         | 40 ...
#include "schemes/partition/BBMgr_Palm_MultiPartition.h"

#include "bbm/SchemeSupport.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = kPalmMultiPartitionFile;
const size_t kLogBufSize = 100;  // the event-line buffer

// The four required settings, in the order they are read, each with the
// text of its absence.
struct PalmSetting {
  const char* name;
  const char* missed;
  u32 BBMgr_PalmMP::*member;
};
const PalmSetting kSettings[] = {
    {"PMP: BootCode Parition MaxBB", "Missed Special Feature 'PMP: BootCode Parition MaxBB'",
     &BBMgr_PalmMP::m_dwBootCodeMaxBB},
    {"PMP: Tokens Parition MaxBB", "Missed Special Feature 'PMP: Tokens Parition MaxBB'",
     &BBMgr_PalmMP::m_dwTokensMaxBB},
    {"PMP: Tokens Parition Physical Block starts",
     "Missed PMP: Tokens Parition Physical Block starts'", &BBMgr_PalmMP::m_dwTokensPhyStartBlock},
    {"PMP: OS Image Parition Physical Block starts",
     "Missed PMP: OS Image Parition Physical Block starts'",
     &BBMgr_PalmMP::m_dwOSImagePhyStartBlock},
};
const PalmSetting& kTokensStart = kSettings[2];
const PalmSetting& kOsStart = kSettings[3];

}  // namespace

BadBlockMgr* BBMgr_PalmMP::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_PalmMP>(p); }

BBMgr_PalmMP::BBMgr_PalmMP(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                           u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                           u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                           u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_PalmMP: contruct\n");
}

BBMgr_PalmMP::~BBMgr_PalmMP() { dbgprintf("BBMgr_PalmMP: dtor\n"); }

void BBMgr_PalmMP::Initialize() {
  BadBlockMgr::Initialize();
  FlashProgAPI* api = m_flashapi_p;
  for (const PalmSetting& s : kSettings) {
    if (!api->SpecialFeatureGet(s.name, &(this->*s.member))) {
      Raise(553, __LINE__, kFile, s.missed);
      return;
    }
  }
  const u32 tokens = m_dwTokensPhyStartBlock, os = m_dwOSImagePhyStartBlock;
  // Both starts bound the reserves' blocks: the OS start inside the device
  // and the tokens start at or below it, so that no difference below wraps
  // and every reserve block lies inside the device.
  if (os >= m_dev_blocks) {
    bbm::SettingRangeCheck(api, kOsStart.name, os, 0, m_dev_blocks - 1, __LINE__, kFile);
    return;
  }
  if (tokens > os) {
    bbm::SettingRangeCheck(api, kTokensStart.name, tokens, 0, os, __LINE__, kFile);
    return;
  }
  if (m_dwBootCodeMaxBB > tokens) {
    Raise(553, __LINE__, kFile, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    return;
  }
  if (os - tokens <= m_dwTokensMaxBB) {
    Raise(553, __LINE__, kFile,
          "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    return;
  }
  bbm::ProgramMapSet(api, m_dev_blocks, tokens - m_dwBootCodeMaxBB, m_dwBootCodeMaxBB, false);
  bbm::ProgramMapSet(api, m_dev_blocks, os - m_dwTokensMaxBB, m_dwTokensMaxBB, false);
  api->BlockFlagsApply();

  dbgprintf("BBMgr_PalmMP::Initialize ()\n");
  dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", (int)m_dwBootCodeMaxBB,
            (int)m_dwTokensMaxBB, (int)tokens, (int)os);
}

u32 BBMgr_PalmMP::NumBlocksProgGet() {
  // The reserves hold no data, so the device's bad-block allowance shrinks by them.
  const u64 usable = (u64)m_dev_blocks - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
  return usable < m_img_blocks ? (u32)usable : m_img_blocks;
}

bool BBMgr_PalmMP::InReserve(u32 logical) const {
  const u32 tokens = m_dwTokensPhyStartBlock, os = m_dwOSImagePhyStartBlock;
  return (logical < tokens && logical >= tokens - m_dwBootCodeMaxBB) ||
         (logical >= tokens && logical < os && logical >= os - m_dwTokensMaxBB);
}

void BBMgr_PalmMP::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (InReserve(logical)) {
    // The highest block that no socket lists, the same on every socket.
    const u32 floor = NumBlocksProgGet();
    for (u32 b = m_dev_blocks; b > floor; --b) {
      bool listed = false;
      for (u32 s = 0; s < MAX_SOCKET_NUM && !listed; ++s)
        for (u32 k = 0; k < m_num_listed[s] && !listed; ++k) listed = m_bad_list_p[s][k].blk == b - 1;
      if (listed) continue;
      for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = b - 1;
      return;
    }
    Raise(553, __LINE__, kFile, "Too many BadBlocks ERROR: Please use another chip to load!");
    return;
  }
  const u32 first = logical < m_dwTokensPhyStartBlock    ? 0
                    : logical < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                         : m_dwOSImagePhyStartBlock;
  SkipWalk(logical, phys, first, 0xF, kFile);
}

int BBMgr_PalmMP::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  const u32 tokens = m_dwTokensPhyStartBlock, os = m_dwOSImagePhyStartBlock;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const u32 listed = m_num_listed[s];
    u32 boot_bad = 0, tokens_bad = 0;
    for (u32 k = 0; k < listed; ++k) {
      const u32 b = m_bad_list_p[s][k].blk;
      boot_bad += b < tokens;
      tokens_bad += b >= tokens && b < os;
    }
    const int shown = (int)SocketNumChange(s + 1);
    char line[kLogBufSize] = "";
    if (listed > m_blk_bad_max)
      TextAppend(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                 (int)listed, shown, (int)m_blk_bad_max);
    else if (boot_bad > m_dwBootCodeMaxBB)
      TextAppend(line, sizeof line, "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                 (int)boot_bad, shown);
    else if (tokens_bad > m_dwTokensMaxBB)
      TextAppend(line, sizeof line, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                 (int)tokens_bad, shown);
    if (line[0] == '\0') continue;
    LogPost(line);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
  }
  return result;
}
