// BBMgr_BH200_Broadcom: "BroadCom XOR Remapping": the sixteen-partition QMP
// layout ("DUT%d" wording, no special mark table, no page check) for targets
// that see the device through a window in which its 4 MiB regions come in
// another order. The partition table is given in the target's view; each
// socket's bad blocks are translated into that view, the partitions are
// walked there, and every result goes back to the device's numbering:
//
//   target view of device block b = ((b x B) XOR K - O) / B
//   device block of view block p  = ((p x B + O) XOR K) / B
//
// B block bytes (main area), K = 0x1FC00000, O the window offset of the
// device size D. On 1024 blocks of 128 KiB the view of b is b XOR 0x3E0.
#pragma once
#include "schemes/partition/QmpPlainDescriptor.h"

inline constexpr char kBh200BroadcomFile[] = "..\\BBMgr_BH200_Broadcom";

// The quantities of the target's view, in 64 bits so that devices of 4 GiB
// and more keep their values.
namespace brcm {
inline constexpr u64 kXorKey = 0x1FC00000u;
inline constexpr u64 kWindowBytes = 0x20000000u;  // the 512 MiB the view reorders
inline constexpr u64 kRegionBytes = 0x400000u;    // 4 MiB
// B: main-area bytes of a block.
u64 BlockBytes(u32 main_bytes, u32 pages_per_blk);
// D = B x blocks.
u64 DeviceBytes(u64 block_bytes, u32 blocks);
// O: 0x18000000 up to 128 MiB, 0x10000000 up to 256 MiB, 0 above.
u32 StartOffset(u64 device_bytes);
u32 ViewOf(u32 device_block, u64 block_bytes, u32 offset);
u32 DeviceOf(u32 view_block, u64 block_bytes, u32 offset);
}  // namespace brcm

class BBMgr_BH200_Broadcom : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_BH200_Broadcom(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  int BadBlocksReadNotify() override;

  // The body's count, short-partition report and walk over each socket's
  // sorted remapped list, every result stored in the device's numbering.
  // False when a failure left the host no socket.
  bool MapBlocks();
  u64 BlockBytes() const { return brcm::BlockBytes(m_page_size * m_dev_word_size, m_pages_per_blk); }

  bbm::HostArraySet<u32> m_pdwRemappedBad;
  u32 m_dwRemappedCount[4] = {};
  u32 m_dwStartOffset = 0;

 private:
  void OffsetSet();
  static u32 DeviceBlock(const BadBlockMgr& scheme, u32 view_block);
};
