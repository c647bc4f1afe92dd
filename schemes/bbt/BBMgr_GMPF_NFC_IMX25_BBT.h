// BBMgr_GMPF_NFC_IMX25_BBT: the table-partition framework as the i.MX25
// target keeps it. Tables are always built; the last used partition is the
// table partition and must end at the device's last block with at least
// four blocks. Its four top logical blocks go to the socket's four highest
// good blocks of the partition:
//
//   logical dev - 1   main table page "Bbt0" in page 0, FF pages after it
//   logical dev - 2   mirror table page "1tbB" in page 0, FF pages after it
//   logical dev - 3, dev - 4   the image
//
// Table page (2048 + 64 bytes, NFC interleaved units):
//   0 .. 511, 528 ..       Bbt0 bitmap, byte u at u (u + 16 from u = 512)
//   512 .. 518             marker, 01, FF FF
//   519 .. 527             NFC Reed-Solomon code of unit 0
//   1047 .. 1055           the code of unit 1 once the bitmap reaches it
//                          (more than 2048 blocks), else FF
// On a 16-bit bus the page is pair-swapped before it is coded. At most 4096
// blocks fit. The details go to the debug channel, not the event log.
#pragma once
#include "ecc/rs.h"
#include "schemes/bbt/GmpfBbtFramework.h"

inline constexpr char kGmpfNfcImx25File[] = "..\\BBMgr_GMPF_NFC_IMX25_BBT";

class BBMgr_GMPF_NFC_IMX25_BBT : public GmpfBbtFramework {
 public:
  using GmpfBbtFramework::GmpfBbtFramework;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  int BB_TableAnalyzeResult(int idx, u16** data) override {
    return TableAnalyze(idx, data, Bbt0Table::FirstUnitPosition);
  }

  // The four block maps; false when a socket failure left the host no
  // socket (the maps are still built).
  bool MapBlocks();
  bool IspartUsed(u32 p) const { return IsPartitionUsed(p); }

  // The nine code bytes of the 519-byte unit at buf + offset, also written
  // to the debug channel.
  static void ComputeNFC_ECC_IMX25(u8* buf, u8* out, int offset);
  static void calc_spare(int n, unsigned int* regs, unsigned char* buf) { ::calc_spare(n, regs, buf); }

 protected:
  const GmpfBbtMember& Member() const override;
  bool TableGeometry(GmpfPageGeometry& g) const override;
  void TableSearchTrace(int /*idx*/) override {}
  void TablePageTrace(u32 s, int idx) override;
  void TableFoundTrace(u32 s, int idx) override;
  void OwnBlockListed(u32 s, u32 b, int idx, u32 debug) override;
  void TablePageBuild(u32 s, u32 blk) override;

 private:
  qmp::QmpPartitionTable Partitions();
  static bool EntryCheck(const qmp::QmpPartitionTable& table, u32 i);
  // The 64-code mark table from "Bad Block Marker Offset"; false when refused.
  bool MarkTableBuild();
  // The table partition's checks and the job map; false when refused.
  bool TablePartitionCheck();
  void JobMapSet();
  // Socket s's map; false when a failure left the host no socket.
  bool SocketMap(u32 s);
  bool TableBlocksMap(u32 s, u32 tp);
  // "Too many bad (%d) blocks in part %d on DUT%d" and the socket's failure;
  // false when no socket is left.
  bool TableFail(u32 s, u32 tp);
};
