// BBMgr_L5000_MPF_BBT: "L5000 Multiple Partition style": the sixteen-partition
// QMP layout read from the "SMP Partition %d Start/End/Length" settings (in
// blocks), with the spare-sized mark table and "SKT %d" wording, plus a
// bad-block table in the highest good block of the top four of each socket
// (logical block m_dev_blocks - 1):
//
//   page 0  signature page, the same on every socket (stored constants)
//   page 1  the socket's table: table bytes 2b, 2b + 1 = FF FF good, FF 3F bad
//           block b, in four units of 512 bytes each followed by its 7
//           parity bytes (page byte 519k .. 519k + 518); a 29-byte tail at
//           2076 (BB BB AC AC at tail bytes 8..11) and its parity at 2105
//
// Only 2048 + 64 byte pages and at most 1024 blocks fit the table. A socket
// with four bad blocks in a row is refused.
#pragma once
#include "schemes/partition/QmpPlainDescriptor.h"

inline constexpr char kL5000MpfBbtFile[] = "..\\BBMgr_L5000_MPF_BBT";

class BBMgr_L5000_MPF_BBT : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;
  enum : u32 { kPageBytes = 2112, kMaxBlocks = 1024, kUnitStride = 519, kTailAt = 2076 };

  template <class... A>
  explicit BBMgr_L5000_MPF_BBT(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;

  // The partitions, the table block and its page, the overlap check per
  // socket. False when a failure left the host no socket.
  bool MapBlocks();
  // The parity of the four units and of the tail of a table page.
  static void MakeSpare(u8* page);
  static bool CalculateECC(u8* out, const u8* data, int len);
  static void SwapEndianBuff(u8* buf, u32 count);

  bbm::HostArray<u8> m_pSignaturePage;
  bbm::HostArraySet<u8> m_pTablePage;

 private:
  bool PagesTake();
  void TablePageBuild(u32 s);
  // Fails a socket with four bad blocks in a row; false when no socket is left.
  bool StraightCheck(u32 s);
};
