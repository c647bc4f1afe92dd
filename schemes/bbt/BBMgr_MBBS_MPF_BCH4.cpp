/*
 * Maps partitions around bad blocks and maintains a Bbt0 table, with a mirror, in the last two
 * logical blocks. Initialize reads the settings and allocates the buffers. A scan starts with
 * BB_InitialHandleBBMark, looks for existing tables through BB_TableQueryPage and
 * BB_TableAnalyzeResult, and ends in BadBlocksReadNotify, which fills the flags, maps the blocks
 * and updates the table. m_BBTExist carries the search result between these steps. PageDataGet
 * signs, codes and interleaves the page when it is asked for.
 */
#include "schemes/bbt/BBMgr_MBBS_MPF_BCH4.h"

#include <cstdio>
#include <cstring>

#include "ecc/bch.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/bbt/Bbt0Table.h"

namespace {
const char* const kFile = kMbbsMpfBch4File;
const char* const kMallocFailed = "Malloc is not successful.";
const u32 kUnmapped = 0xFFFFFFFFu;
const u32 kListedGood = 20;  // required-good blocks listed in the event log
}  // namespace

// The Bbt0 table's signatures and pair masks.
const u8* const BBMgr_MBBS_MPF_BCH4::m_sTableMagic[2] = {Bbt0Table::kMainSignature,
                                                          Bbt0Table::kMirrorSignature};
const u8 BBMgr_MBBS_MPF_BCH4::m_saBBMark[4] = {Bbt0Table::ClearMask(0), Bbt0Table::ClearMask(1),
                                               Bbt0Table::ClearMask(2), Bbt0Table::ClearMask(3)};

BadBlockMgr* BBMgr_MBBS_MPF_BCH4::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MBBS_MPF_BCH4>(p);
}

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() {
  dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
  m_dwBlockMap.Free();
  m_pbBadBlockFlag.Free();
  m_pLogicalTablePage.Free();
  m_pPhysicalTablePage.Free();
  m_pbGoodBlockRequired.Free();
}

void BBMgr_MBBS_MPF_BCH4::Initialize() {
  BadBlockMgr::Initialize();
  if (m_mainarea_sz_bytes != kMain) {
    Raise(553, __LINE__, kFile, "This BBM only support large page device.");
    return;
  }
  // A block takes two bits, so one main-area byte covers four blocks and 2048 bytes would cover
  // 8192.
  if ((u64)m_mainarea_sz_bytes * 4 < m_dev_blocks) {
    Raise(553, __LINE__, kFile, "BBTable format is wrong.");
    return;
  }
  SettingsRead();
  const mbbs::MbbsPartitions parts = Partitions();
  parts.Deselect(m_dwUnusedBlocks);

  // The defaults are set before the lookups: the table search starts at the last block and covers
  // four blocks.
  m_dwBBTLocation = m_dev_blocks - 1;
  m_dwBBTReservedBlocks = 4;
  m_flashapi_p->SpecialFeatureGet("BB-Table location", &m_dwBBTLocation);
  m_flashapi_p->SpecialFeatureGet("BB-Table reserved block number", &m_dwBBTReservedBlocks);
  dbgprintf("BB-Table location %d\n", (int)m_dwBBTLocation);
  dbgprintf("BB-Table reserved block number %d\n", (int)m_dwBBTReservedBlocks);
  // The search runs downwards, so the location must have enough blocks below it: location 1023
  // with 4 reserved covers 1020 .. 1023. At least 2 are needed for a main table and a mirror. The
  // 64-bit sum cannot wrap.
  if (m_dwBBTLocation >= m_dev_blocks || (u64)m_dwBBTLocation + 1 < m_dwBBTReservedBlocks ||
      m_dwBBTReservedBlocks < 2) {
    Raise(553, __LINE__, kFile, "BB-Table location or reserved block number error.");
    return;
  }
  for (u32 k = 0; k < 2; ++k) {
    const u32 block = m_dev_blocks - 1 - k;
    // A block already selected for programming only brings a warning; its image data give way to
    // the table. Both blocks are selected either way.
    if (m_flashapi_p->BlockFlagGet(BLOCK_MAP_PROGRAM, block)) {
      char line[100] = "";
      std::snprintf(line, sizeof line,
                    "Warning: BBT reserved block %d may be replaced with BBT information!\n",
                    (int)(m_dev_blocks - k));
      LogPost(line);
    }
    m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, block, true);
  }
  m_flashapi_p->BlockFlagsApply();

  parts.Qmp().MapsAlloc(m_dwBlockMap);
  parts.FlagsAlloc(m_pbBadBlockFlag);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Each socket needs two pages: the logical one keeps the data together, the physical one has
    // the sector layout of the device. Buffers from an earlier call are kept.
    if (!m_pLogicalTablePage[s] &&
        m_pLogicalTablePage[s].Alloc(m_flashapi_p, m_pagebuf_sz_bytes, kMallocFailed, __LINE__,
                                     kFile, 0xFF) == nullptr)
      return;
    if (!m_pPhysicalTablePage[s] &&
        m_pPhysicalTablePage[s].Alloc(m_flashapi_p, m_pagebuf_sz_bytes, kMallocFailed, __LINE__,
                                      kFile, 0xFF) == nullptr)
      return;
  }
  GoodBlocksRead();
}

void BBMgr_MBBS_MPF_BCH4::SettingsRead() {
  const mbbs::MbbsPartitions parts = Partitions();
  parts.Read();
  for (u32 i = 0; i < mbbs::kPartitions; ++i)
    dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", (int)i,
              (unsigned)m_dwPartitionStart[i], (unsigned)m_dwPartitionLength[i],
              (unsigned)m_dwPartitionSize[i]);
  m_dwBBSPartition[0] = 0;
  m_flashapi_p->SpecialFeatureGet("ALG_MBBS: BBS 0 partition", &m_dwBBSPartition[0]);
  dbgprintf("BBS %d End block 0x%X\n", 0, (unsigned)m_dwBBSPartition[0]);
  // One in-place range: the pair range of the shared checks is empty.
  const u32 bbs[2] = {m_dwBBSPartition[0], m_dwBBSPartition[0]};
  parts.LimitsCheck(bbs);
  m_dwBlocksGroup = bbm::SettingGet(m_flashapi_p, "MBBS BCH4: Blocks Group for U-Boot", 3, 1,
                                    0xFFFFFFFFu, __LINE__, kFile);
  // MapBlocks_Branch1 walks in steps of this group. With groups of 3 a length of 12 gives 4 full
  // groups, while 13 is refused. Only this one partition is checked, so those before it may end in
  // a shorter group.
  if (m_dwPartitionLength[m_dwBBSPartition[0]] % m_dwBlocksGroup != 0) {
    Raise(553, __LINE__, kFile, "U-Boot Size must be multiple of Blocks Group.");
    return;
  }
  dbgprintf("MBBS BCH4: Blocks Group for U-Boot %d\n", (int)m_dwBlocksGroup);
  u32 version = 0;
  m_bResetBBTVersion = 0;
  if (m_flashapi_p->SpecialFeatureGet("MBBS BCH4: BB-Table Init Version", &version)) {
    m_dwBBTInitVersion = version;
    // A version setting of 0 is stored but does not ask for a reset. Any other value makes
    // CreateBBT write it over the version counted up there.
    m_bResetBBTVersion = version != 0;
  }
  dbgprintf("MBBS BCH4: BB-Table Init Version %d\n", (int)m_dwBBTInitVersion);
  dbgprintf("MBBS BCH4: Reset BB-Table Version %d\n", (int)m_bResetBBTVersion);
}

void BBMgr_MBBS_MPF_BCH4::GoodBlocksRead() {
  if (!m_pbGoodBlockRequired &&
      m_pbGoodBlockRequired.Alloc(m_flashapi_p, m_dev_blocks, kMallocFailed, __LINE__, kFile) ==
          nullptr)
    return;
  u8* required = m_pbGoodBlockRequired.get();
  // Clearing first makes a repeated call forget the blocks of the previous settings.
  std::memset(required, 0, m_dev_blocks);
  LogPost("Good block information start");
  for (u32 n = 0; n < m_dev_blocks; ++n) {
    char name[48] = "";
    std::snprintf(name, sizeof name, "Good Block %d number", (int)n);
    u32 v = 0;
    // The names are numbered from 0 without gaps: the first one not found ends the list, even if a
    // later number is set.
    if (!m_flashapi_p->SpecialFeatureGet(name, &v)) break;
    // A number beyond the device is still logged below but flags nothing, and a duplicate just
    // sets the same flag again.
    if (v < m_dev_blocks) required[v] = 1;
    char line[100] = "";
    if (n < kListedGood) {
      std::snprintf(line, sizeof line, "%d. block %d must be good", (int)n, (int)v);
      LogPost(line);
    } else if (n == kListedGood) {
      LogPost("Only 20 items listed");
    }
  }
  LogPost("Good block information end");
}

void BBMgr_MBBS_MPF_BCH4::BlockNumTranslate(u32 logical, u32 phys[4]) {
  qmp::MapTranslate(*this, m_dwBlockMap, logical, phys, kFile);
}

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
  dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark\n");
  // Bits 0 .. 3 mean that a socket needs no further search. Sockets not in state 1 get theirs at
  // once so that the search does not wait for them: with only sockets 0 and 1 in use the value
  // starts at FC.
  m_BBTExist = 0xF0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_flashapi_p->SocketStateGet((u16)(4 - s)) != 1) m_BBTExist |= (u8)(1u << s);
    if (m_pLogicalTablePage[s]) std::memset(m_pLogicalTablePage[s].get(), 0xFF, m_pagebuf_sz_bytes);
    if (m_pPhysicalTablePage[s])
      std::memset(m_pPhysicalTablePage[s].get(), 0xFF, m_pagebuf_sz_bytes);
  }
  dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark m_BBTExist 0x%X\n", (unsigned)m_BBTExist);
  return BadBlockMgr::BB_InitialHandleBBMark();
}

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& blk, int& page) {
  dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage pageindex %d\n", index);
  // The search goes down one block per index: from location 1023, index 0 reads block 1023 and
  // index 2 reads 1021, page 0 each time.
  blk = (int)m_dwBBTLocation - index;
  page = 0;
  return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int index, u16** data) {
  dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n", index);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    // A socket with a table found keeps it; a later page must not overwrite its logical buffer.
    if (m_BBTExist & (1u << s)) continue;
    u8* physical = m_pPhysicalTablePage[s].get();
    u8* logical = m_pLogicalTablePage[s].get();
    if (data == nullptr || data[s] == nullptr || physical == nullptr || logical == nullptr) continue;
    BBTable_Flexmemcpy(physical, reinterpret_cast<u8*>(data[s]), 0, 0);
    // The sector layout is undone before the signature is compared, because kSignatureAt is an
    // offset in the logical page.
    ConvertPhysicalPageToLogicPage(logical, physical);
    BBMgr_SwapEndian(logical, m_pagebuf_sz_bytes, nullptr, 0);
    // Either signature will do, so the mirror serves when the main table cannot be recognised.
    for (const u8* magic : m_sTableMagic) {
      if (std::memcmp(logical + kSignatureAt, magic, Bbt0Table::kSignatureBytes) != 0) continue;
      m_BBTExist |= (u8)(1u << s);
      dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", (int)s);
      break;
    }
  }
  // Nonzero as long as at least one socket still lacks its table.
  return (m_BBTExist & 0xF) != 0xF;
}

int BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(u8* info) {
  dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n", (unsigned)m_BBTExist);
  // One socket without a table is enough to return 0 here, with info left untouched for all of
  // them.
  if ((m_BBTExist & 0xF) != 0xF) return 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_flashapi_p->SocketStateGet((u16)(4 - s)) != 1 || !m_pLogicalTablePage[s]) continue;
    // Every pair other than 11 is a bad block (01 and 10 are worn blocks).
    Bbt0Table::Decode(m_pLogicalTablePage[s].get(), m_pagebuf_sz_bytes, kMain, m_dev_blocks,
                      Bbt0Table::PlainPosition, [&](u32 b) { info[b] |= (u8)(1u << s); });
  }
  return 1;
}

int BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  const mbbs::MbbsPartitions parts = Partitions();
  u8 mask = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* flags = m_pbBadBlockFlag[s].get();
    if (flags == nullptr) continue;
    // The flags must be filled before MapBlocks and CreateBBT, which both read them.
    parts.FlagsFill(s, flags);
    const u8* required = m_pbGoodBlockRequired.get();
    for (u32 k = 0; required != nullptr && m_bad_list_p[s] != nullptr && k < m_num_listed[s]; ++k) {
      const u32 b = m_bad_list_p[s][k].blk;
      if (b >= m_dev_blocks || required[b] == 0) continue;
      char line[100] = "";
      std::snprintf(line, sizeof line, "Dut %d found bad block at %d", (int)s, (int)b);
      LogPost(line);
      mask |= (u8)(1u << s);
      // One required block found bad is enough to fail the socket. The bits are gathered in mask,
      // and the sockets are then failed in a single call.
      break;
    }
  }
  if (mask != 0 && m_flashapi_p->SocketsFail(AlgorithmTypes::READ, mask, 0, 0xFF) == 0) return 1;
  if (!MapBlocks()) return 1;
  // Creating the table comes last, so it is skipped when mapping gives up.
  CreateBBT();
  return 0;
}

// The format must take exactly one int, the socket number. A false result makes MapBlocks give up,
// while true lets the remaining sockets go on.
bool BBMgr_MBBS_MPF_BCH4::SocketFail(u32 s, const char* fmt) {
  char line[100] = "";
  std::snprintf(line, sizeof line, fmt, (int)SocketNumChange(s + 1));
  LogPost(line);
  return m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) != 0;
}

bool BBMgr_MBBS_MPF_BCH4::MapBlocks() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_dwBlockMap[s].get();
    if (map == nullptr || !m_pbBadBlockFlag[s]) continue;
    // Filling with FF bytes sets each entry to kUnmapped, so blocks outside the partitions have no
    // target.
    std::memset(map, 0xFF, (size_t)m_dev_blocks * sizeof(u32));
    if (!MapBlocks_Branch1((int)s, 0, m_dwBBSPartition[0])) return false;
    if (!MapBlocks_Branch2((int)s, m_dwBBSPartition[0] + 1, mbbs::kPartitions - 1)) return false;
    // The table blocks are chosen after the partitions are mapped, because the overlap check below
    // needs both.
    if (!MapBlocks_BBT((int)s, m_dwBBTReservedBlocks)) return false;
    // No partition data may land on the socket's table blocks.
    const u32 n = m_dwTableBlock[s][1] != kUnmapped ? 2 : 1;
    // MapBlocks_BBT also returns true for a socket it failed while others remain; such a socket
    // has no table block to check.
    if (m_dwTableBlock[s][0] == kUnmapped) continue;
    bool reported = false;
    for (u32 i = 0; i < mbbs::kPartitions && !reported; ++i) {
      if (m_dwPartitionStart[i] == mbbs::kAbsent) continue;
      if (!bbm::TableOverlapCheck(*this, s, m_dwTableBlock[s], n, map, m_dwPartitionStart[i],
                                  m_dwPartitionLength[i], &reported))
        return false;
    }
  }
  return true;
}

// Maps partitions first to last in place: a good block keeps its own number and a bad one becomes
// unmapped, with no shifting. A group is acceptable as long as one of its blocks is good. With
// groups of 3 and block 1 bad, blocks 0 .. 2 map to 0, unmapped, 2; with all three bad the
// partition fails.
bool BBMgr_MBBS_MPF_BCH4::MapBlocks_Branch1(int socket, u32 first, u32 last) {
  const u32 s = (u32)socket;
  u32* map = m_dwBlockMap[s].get();
  const u8* flags = m_pbBadBlockFlag[s].get();
  for (u32 i = first; i <= last && i < mbbs::kPartitions; ++i) {
    if (m_dwPartitionStart[i] == mbbs::kAbsent) continue;
    const u32 end = m_dwPartitionEnd[i];
    // The counter is 64-bit because adding a large group size could wrap a 32-bit one and keep the
    // loop from ending.
    for (u64 g = m_dwPartitionStart[i]; g <= end; g += m_dwBlocksGroup) {
      // The last group ends at the partition's End.
      const u64 stop = g + m_dwBlocksGroup - 1 < end ? g + m_dwBlocksGroup - 1 : end;
      bool good = false;
      for (u64 b = g; b <= stop; ++b) {
        map[b] = flags[b] != 0 ? kUnmapped : (u32)b;
        good = good || flags[b] == 0;
      }
      if (!good) return Partitions().PartitionFail(s, i);
    }
  }
  return true;
}

bool BBMgr_MBBS_MPF_BCH4::MapBlocks_Branch2(int socket, u32 first, u32 /*last*/) {
  return Partitions().SkipBranch((u32)socket, first, m_dwBlockMap[(u32)socket].get());
}

bool BBMgr_MBBS_MPF_BCH4::MapBlocks_BBT(int socket, u32 reserved) {
  const u32 s = (u32)socket;
  u32* map = m_dwBlockMap[s].get();
  const u8* flags = m_pbBadBlockFlag[s].get();
  m_dwTableBlock[s][0] = m_dwTableBlock[s][1] = kUnmapped;
  m_bMirrorLeftOut[s] = false;
  u32 found = 0;
  // The walk ends after two good blocks, after the reserved count, or at block 0, where c would
  // otherwise wrap.
  for (u32 k = 0; k < reserved && found < 2 && k <= m_dwBBTLocation; ++k) {
    const u32 c = m_dwBBTLocation - k;
    if (flags[c] != 0) continue;
    m_dwTableBlock[s][found] = c;
    // The first good block becomes the last logical block, the second the one before it. With 1024
    // blocks, location 1023 and block 1022 bad, logical 1023 maps to 1023 and logical 1022 to
    // 1021.
    map[m_dev_blocks - 1 - found] = c;
    ++found;
  }
  if (found == 0) return SocketFail(s, "Not enough blocks to store BBTable on SKT %d \n");
  if (found == 1) {
    // Without a second good block the mirror is not written on this socket.
    m_bMirrorLeftOut[s] = true;
    char line[100] = "";
    std::snprintf(line, sizeof line, "BB-table mirror left out on SKT %d \n",
                  (int)SocketNumChange(s + 1));
    LogPost(line);
  }
  return true;
}

void BBMgr_MBBS_MPF_BCH4::CreateBBT() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* page = m_pLogicalTablePage[s].get();
    if (page == nullptr) continue;
    // A table read from the device moves on by one version, for example from 5 to 6.
    page[kVersionAt] = (u8)(page[kVersionAt] + 1);
    dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", (int)s,
              (int)page[kVersionAt]);
    if ((m_BBTExist & (1u << s)) == 0) {
      // A socket without a table may still hold the last page searched, so the buffer is emptied
      // before the flagged blocks are marked.
      std::memset(page, 0xFF, m_pagebuf_sz_bytes);
      const u8* flags = m_pbBadBlockFlag[s].get();
      for (u32 b = 0; flags != nullptr && b < m_dev_blocks; ++b)
        if (flags[b] != 0) Bbt0Table::MarkBad(page, kMain, b);
      dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", (int)s);
    }
    // The reset follows the rebuild, whose fill would wipe out the version.
    if (m_bResetBBTVersion) page[kVersionAt] = (u8)m_dwBBTInitVersion;
  }
}

void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(u8* physical, const u8* logical) {
  if (physical == nullptr || logical == nullptr) {
    Raise(553, __LINE__, kFile, "ConvertLogicPageToPhysicalPage() Parameter error");
    return;
  }
  // Sector 1 moves from logical 512 .. 1023 to physical 520 .. 1031, and its code goes behind it
  // at 1032. ConvertPhysicalPageToLogicPage is the exact inverse, so a change to one layout has to
  // be made in both.
  for (u32 j = 0; j < kSectors; ++j) {
    std::memcpy(physical + 520 * j, logical + 512 * j, 512);
    std::memcpy(physical + 520 * j + 512, logical + kMain + kCodeBytes * j, kCodeBytes);
  }
  const u32 rest = kMain + kCodeBytes * kSectors;
  std::memcpy(physical + rest, logical + rest, m_pagebuf_sz_bytes - rest);
}

void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(u8* logical, const u8* physical) {
  if (physical == nullptr || logical == nullptr) {
    Raise(553, __LINE__, kFile, "ConvertPhysicalPageToLogicPage() Parameter error");
    return;
  }
  for (u32 j = 0; j < kSectors; ++j) {
    std::memcpy(logical + 512 * j, physical + 520 * j, 512);
    std::memcpy(logical + kMain + kCodeBytes * j, physical + 520 * j + 512, kCodeBytes);
  }
  const u32 rest = kMain + kCodeBytes * kSectors;
  std::memcpy(logical + rest, physical + rest, m_pagebuf_sz_bytes - rest);
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                      ImagePageInfo& impi) {
  mode = DATA_MODE_SAME_FOR_ALL;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  // The last two logical blocks belong to the tables; the others keep the base class data apart
  // from what HolesClear changes for the map.
  if (blk + 2 < m_dev_blocks) {
    mbbs::MbbsPartitions::HolesClear(*this, m_dwBlockMap, blk, mode, data);
    return;
  }
  const u32 k = m_dev_blocks - 1 - blk;  // 0 main copy, 1 mirror
  if (page != 0) {
    // A table fills page 0 only, so the rest of its block gets no data, not even from the image.
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* logical = m_pLogicalTablePage[s].get();
    u8* physical = m_pPhysicalTablePage[s].get();
    data[s] = nullptr;
    if (logical == nullptr || physical == nullptr || (k == 1 && m_bMirrorLeftOut[s])) continue;
    // Both copies share one logical page, so the signature is set anew for the copy asked for, and
    // the codes are computed afterwards.
    std::memcpy(logical + kSignatureAt, m_sTableMagic[k], Bbt0Table::kSignatureBytes);
    for (u32 j = 0; j < kSectors; ++j)
      BCH_4bits_m13(logical + 512 * j, logical + kMain + kCodeBytes * j, 512, (int)kCodeBytes);
    ConvertLogicPageToPhysicalPage(physical, logical);
    // Only the physical page is swapped; the logical one keeps its order for the next copy.
    BBMgr_SwapEndian(physical, m_pagebuf_sz_bytes, nullptr, 0);
    // The same buffer serves main and mirror, so its contents hold only until the next table page
    // is requested.
    data[s] = physical;
  }
}
