// BBMgr_MPF_DaVinci: the in-place partitions, the signature check and the
// page data that leaves a socket's bad in-place blocks unprogrammed.
#include "schemes/bbt/BBMgr_MPF_DaVinci.h"

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"

namespace {

const GmpfBbtMember kMember = {kMpfDaVinciFile,
                               "BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d",
                               GmpfBbtMember::PAGE_LINE_NEVER, false, nullptr};

const char* const kKernelBlockSetting = "Kernel Block #";
const char kNotEnoughGood[] = "Not enough good blocks in partition %d on DUT%d \n";

// The signature: bytes 1, 2 and 3 of the image's block 1, page 0.
const u32 kSignatureBlock = 1;
const u8 kSignature[3] = {0xED, 0xAC, 0xA1};

}  // namespace

BadBlockMgr* BBMgr_MPF_DaVinci::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MPF_DaVinci>(p);
}

const GmpfBbtMember& BBMgr_MPF_DaVinci::Member() const { return kMember; }

bool BBMgr_MPF_DaVinci::LeadSettingRead() {
  u32 v = kDefaultKernelBlock;
  if (!m_flashapi_p->SpecialFeatureGet(kKernelBlockSetting, &v)) v = kDefaultKernelBlock;
  m_dwKernelBlock = v;
  // No table partition: every used partition is mapped and in the job.
  m_dwBBTEnabled = 1;
  return true;
}

// ---- maps and the listing ----

bool BBMgr_MPF_DaVinci::PartitionsMap(u32 s, int /*except*/) {
  u32* map = m_dwBlockMap[s].get();
  if (map == nullptr) return true;
  for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = b;
  for (u32 p = 0; p < kPartitions; ++p) m_dwBadBlocksInPartition[s][p] = 0;
  const qmp::QmpPartitionTable t = Table();
  bool left = true;
  for (u32 p = 0; p < (u32)max_partitions; ++p) {
    if (!t.Used(p)) continue;
    const u32 count = t.BadCount(s, p);
    m_dwBadBlocksInPartition[s][p] = count;
    if (p < kInPlacePartitions) {
      if (!InPlaceMap(s, p, count)) left = false;
      continue;
    }
    // The later partitions: the framework's walk.
    if (!t.EnoughCheck(s, p, count, qmp::kNotEnoughDut)) left = false;
    t.Walk(s, p, map);
  }
  return left;
}

bool BBMgr_MPF_DaVinci::InPlaceMap(u32 s, u32 p, u32 count) {
  const u32 start = m_dwPartitionStart[p], end = m_dwPartitionEnd[p];
  // An in-place partition needs one good block; its bad blocks only lose
  // their data.
  bool left = true;
  if (count >= m_dwPartitionSize[p] && !Table().ShortReport(s, p, kNotEnoughGood)) left = false;
  if (end >= m_dev_blocks) {
    ExcErrorMsg(32, __LINE__, kMpfDaVinciFile, "assert failed: endPart<m_dev_blocks");
    return left;
  }
  if ((s32)start < 0) {
    ExcErrorMsg(32, __LINE__, kMpfDaVinciFile, "assert failed: logBlock>=0");
    return left;
  }
  if (alg_debug <= 1) return left;
  // Every block keeps its own number; each bad one met is reported with its
  // list position after the entry.
  const u32* map = m_dwBlockMap[s].get();
  for (u32 k = 0; k < m_num_listed[s]; ++k) {
    const u32 b = m_bad_list_p[s][k].blk;
    if (b < start || b > end) continue;
    Post("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", (int)(4 - s),
         (int)p, (int)(k + 1), (int)b, (int)map[b], (int)end);
  }
  return left;
}

void BBMgr_MPF_DaVinci::PrintMappedBlocks(u32 s) {
  if (alg_debug > 1) {
    GmpfBbtFramework::PrintMappedBlocks(s);
    return;
  }
  const u32* map = m_dwBlockMap[s].get();
  if (map == nullptr) return;
  for (u32 k = 0; k < m_num_listed[s]; ++k) {
    const u32 b = m_bad_list_p[s][k].blk;
    if (b < m_dev_blocks && map[b] != b)
      Post("SKT:%d, Blocks mapped %d --> %d", (int)(4 - s), (int)b, (int)map[b]);
  }
}

int BBMgr_MPF_DaVinci::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify() != 0 || !MapBlocks()) return 1;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = MAX_SOCKET_NUM; s-- > 0;)
    if (active & (1u << s))
      for (s32 p = 0; p < max_partitions; ++p) PrintPartitionTable(s, (u32)p);
  for (u32 s = MAX_SOCKET_NUM; s-- > 0;) PrintMappedBlocks(s);
  return 0;
}

// ---- page data ----

bool BBMgr_MPF_DaVinci::InPlaceBlock(u32 blk) const {
  for (u32 p = 0; p < kInPlacePartitions && (s32)p < max_partitions; ++p)
    if (IsPartitionUsed(p) && blk >= m_dwPartitionStart[p] && blk <= m_dwPartitionEnd[p]) return true;
  return false;
}

bool BBMgr_MPF_DaVinci::SignatureCheck(const u8* page) {
  if (page[1] == kSignature[0] && page[2] == kSignature[1] && page[3] == kSignature[2]) return true;
  Post("Image does not have proper Signature- %2X %2X %2X %2X!", page[1], page[2], page[3], page[4]);
  Raise(552, __LINE__, kMpfDaVinciFile, "Signature missing in image.");
  return false;
}

void BBMgr_MPF_DaVinci::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                    ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (data[0] == nullptr) return;
  if (blk == kSignatureBlock && page == 0 && kSignatureBlock < m_dwKernelBlock &&
      !SignatureCheck(data[0]))
    return;
  // A bad block of partitions 1 and 2 keeps its number: its socket sits the
  // page out. The skip partitions' blocks always go to good blocks.
  if (!InPlaceBlock(blk)) return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!Listed(s, blk)) continue;
    mode = DATA_MODE_PER_SOCKET;
    data[s] = nullptr;
    if (alg_debug != 0 && page == 0)
      Post("Device bad block igored DUT %x block#: %x", (unsigned)(4 - s), (unsigned)blk);
  }
}
