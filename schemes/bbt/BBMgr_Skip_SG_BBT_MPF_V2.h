// BBMgr_Skip_SG_BBT_MPF_V2: the partition layout of BBMgr_SG_BBT_MPF with
// the table pages in the controller's BCH layout (pages 2 and 3 of each
// table block repeat pages 0 and 1), and the read-back of a table an earlier
// job left in the device's last two blocks.
//
// The partitions are used from entry 1 upward, ascending, without holes;
// every block outside their data and the two table blocks is left out of the
// job. The BCH layout puts a parity byte at spare byte 48, where the engine's
// image-mark check looks: jobs set "Check BB Marker In DataFile" to 0.
//
// Read-back, physical last block (BBT0) then the one below (BBT1), pages 0
// (header) and 1 (bitmap) of each: a socket whose BBT0 header carries "BBT"
// 00 is read from BBT0 alone; BBT1 serves only when BBT0's header is
// missing. A device without a table among devices with one is failed.
#pragma once
#include "bbm/SchemeSupport.h"
#include "ecc/bch.h"
#include "schemes/bbt/SgBbtTable.h"
#include "schemes/bbt/SgPartitionTable.h"

inline constexpr char kSgBbtMpfV2File[] = "..\\BBMgr_Skip_SG_BBT_MPF_V2";

class BBMgr_Skip_SG_BBT_MPF_V2
    : public sgbbt::SgBbtScheme<kSgBbtMpfV2File, sgbbt::kBchPrefill, 4> {
 public:
  using SgBbtScheme::SgBbtScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override { return 2; }  // BBMARK_TABLE
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int idx, u16** data) override;
  int BB_TableGetNumPages() override { return (int)sgbbt::kTablePages; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_Skip_SG_BBT_MPF_V2() override;

  bool IsPartitionUsed(u32 n) const { return m_partitions.View().Used(n); }
  static void Ecc_bch_1kIn_Out32Byte(const u8* data, u8* out) { ecc::SgCode32(data, out); }
  static bool bch_encoder(char* codeword, const char* bits, int which, int k, int n) {
    return ecc::SgBchEncodeBits(codeword, 8448, bits, 8192, which, k, n);
  }

 private:
  sgbbt::SgPartitionTable m_partitions{*this, kSgBbtMpfV2File};
  // Read-back state: per copy and socket, the header page carried "BBT" 00;
  // the read tables' bad blocks (bit s for socket s); the index of the last
  // page read with success (kUnmapped: none); per socket the block its table
  // came from (0: none).
  bool m_header_seen[2][MAX_SOCKET_NUM] = {};
  bbm::HostArray<u8> m_bb_info;
  bbm::HostArray<u8> m_read_page;  // one read page as bytes
  u32 m_found_page = sgbbt::kUnmapped;
  u32 m_found_block[MAX_SOCKET_NUM] = {};
  bool m_no_socket_left = false;
};
