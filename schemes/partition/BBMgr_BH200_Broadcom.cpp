#include "schemes/partition/BBMgr_BH200_Broadcom.h"

#include <algorithm>
#include <cstdio>

#include "platform/rtos.h"

const qmp::QmpDescriptor BBMgr_BH200_Broadcom::kDescriptor =
    qmp::PlainQmpDescriptor(kBh200BroadcomFile, "BBMgr_BH200_Broadcom: dtor\n", qmp::kNotEnoughDut);

namespace brcm {

u64 BlockBytes(u32 main_bytes, u32 pages_per_blk) { return (u64)main_bytes * pages_per_blk; }

u64 DeviceBytes(u64 block_bytes, u32 blocks) { return block_bytes * blocks; }

u32 StartOffset(u64 device_bytes) {
  if (device_bytes <= 0x08000000u) return 0x18000000u;
  if (device_bytes <= 0x10000000u) return 0x10000000u;
  return 0;
}

u32 ViewOf(u32 device_block, u64 block_bytes, u32 offset) {
  const u64 target = (((u64)device_block * block_bytes) ^ kXorKey) - offset;
  return (u32)(target / block_bytes);
}

u32 DeviceOf(u32 view_block, u64 block_bytes, u32 offset) {
  return (u32)((((u64)view_block * block_bytes + offset) ^ kXorKey) / block_bytes);
}

}  // namespace brcm

namespace {
const char* const kMallocFailed = "Malloc is not successful.";
}  // namespace

BadBlockMgr* BBMgr_BH200_Broadcom::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_BH200_Broadcom>(p);
}

void BBMgr_BH200_Broadcom::OffsetSet() {
  m_dwStartOffset = brcm::StartOffset(brcm::DeviceBytes(BlockBytes(), m_dev_blocks));
}

void BBMgr_BH200_Broadcom::Initialize() {
  // The two formulas are each other's inverse only for whole fractions of a
  // 4 MiB region.
  const u64 b = BlockBytes();
  if (b == 0 || (b & (b - 1)) != 0 || b > brcm::kRegionBytes) {
    Raise(552, __LINE__, kBh200BroadcomFile,
          "BroadCom XOR Remapping needs a power-of-two block size of at most 4 MiB");
    return;
  }
  if (!TableRead()) return;
  OffsetSet();
  dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", (int)m_dev_blocks,
            (unsigned)m_dwStartOffset);
  // Only the window is reordered: a partition above it has no view.
  const u64 window_blocks = brcm::kWindowBytes / b;
  for (u32 i = 0; i < qmp::kPartitions; ++i) {
    if (!IsPartitionUsed(i) || m_dwPartitionStart[i] < window_blocks) continue;
    char text[qmp::kLogBufSize] = "";
    std::snprintf(text, sizeof text,
                  "Partition start beyond the 512 MiB window: QMP Partition %d Start", (int)i + 1);
    Raise(553, __LINE__, kBh200BroadcomFile, text);
    return;
  }
  // On a device that is not a whole number of the reordered regions (below
  // 128 MiB, or between the sizes of the offset rule) some view blocks have
  // no device block: a partition must not reach them.
  for (u32 i = 0; i < qmp::kPartitions; ++i) {
    if (!IsPartitionUsed(i)) continue;
    for (u32 p = m_dwPartitionStart[i]; p <= m_dwPartitionEnd[i]; ++p) {
      if (brcm::DeviceOf(p, b, m_dwStartOffset) < m_dev_blocks) continue;
      char text[qmp::kLogBufSize] = "";
      std::snprintf(text, sizeof text,
                    "Partition outside the device in the target's view: QMP Partition %d",
                    (int)i + 1);
      Raise(553, __LINE__, kBh200BroadcomFile, text);
      return;
    }
  }
  JobSet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_pdwRemappedBad[s] && m_pdwRemappedBad[s].Alloc(m_flashapi_p, ListCapacity(),
                                                          kMallocFailed, __LINE__,
                                                          kBh200BroadcomFile) == nullptr)
      return;
}

int BBMgr_BH200_Broadcom::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  OffsetSet();
  const u64 b = BlockBytes();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* view = m_pdwRemappedBad[s].get();
    const BB_LIST_ENTRY* list = m_bad_list_p[s];
    u32 n = 0;
    if (view != nullptr && list != nullptr) {
      n = std::min(m_num_listed[s], ListCapacity());
      for (u32 k = 0; k < n; ++k) view[k] = brcm::ViewOf(list[k].blk, b, m_dwStartOffset);
      std::sort(view, view + n);
    }
    m_dwRemappedCount[s] = n;
  }
  return MapBlocks() ? 0 : 1;
}

u32 BBMgr_BH200_Broadcom::DeviceBlock(const BadBlockMgr& scheme, u32 view_block) {
  const auto& self = static_cast<const BBMgr_BH200_Broadcom&>(scheme);
  return brcm::DeviceOf(view_block, self.BlockBytes(), self.m_dwStartOffset);
}

bool BBMgr_BH200_Broadcom::MapBlocks() {
  qmp::QmpPartitionTable t = Table();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const qmp::BlockList list{nullptr, m_pdwRemappedBad[s].get(),
                              m_pdwRemappedBad[s] ? m_dwRemappedCount[s] : 0};
    if (!t.MapSocket(s, m_pdwBlockMap[s].get(), m_dwBadBlocksInPartition[s], m_desc.wording,
                     nullptr, false, qmp::kUnused, &list, &DeviceBlock))
      return false;
  }
  return true;
}
