// BBMgr_Skip_SNS: the plain skip from block 0, and for up to eight small
// image ranges (per-device data such as serial numbers) a fresh BCH parity in
// the spare bytes of every non-blank page in a range, so that what the user
// placed there carries valid ECC on the target.
//
// A page is taken as 1056-byte units of 1024 data bytes and 32 spare bytes;
// devices whose page is not whole units of that shape are refused.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"

namespace skipfamily {
inline constexpr char kSkipSnsFile[] = "..\\BBMgr_Skip_SNS";
}  // namespace skipfamily

class BBMgr_Skip_SNS : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum { NUM_RANGES = 8 };
  // Sizes of the codec's work arrays: one int per message bit and per
  // parity bit (33056 and 672 bytes of host memory).
  enum { BCH_MSG_BITS = 8264, BCH_PAR_BITS = 168, BCH_CODE_BITS = BCH_MSG_BITS + BCH_PAR_BITS };
  // The unit a page is re-encoded in.
  enum { UNIT_DATA_BYTES = 1024, UNIT_SPARE_BYTES = 32, UNIT_BYTES = 1056 };

  // One range, in logical blocks and pages, both ends included; all four
  // 0xFFFFFFFF when the range is disabled (so until Initialize).
  struct SN_UPDATE_INFO {
    u32 StartBlock = 0xFFFFFFFFu;
    u32 EndBlock = 0xFFFFFFFFu;
    u32 StartPage = 0xFFFFFFFFu;
    u32 EndPage = 0xFFFFFFFFu;
  };

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  ~BBMgr_Skip_SNS() override;

  // Re-encodes the page in place: each unit's spare bytes become 0xFF, then
  // bytes 9..29 of them the parity of the unit's data and spare bytes 0..8.
  void SetSpareAreaValues(unsigned char* page);

  // ---- the codec (BCH t = 12 over GF(2^14), 1024 + 9 bytes per message) ----
  // The unit's parity into spare[9..29], spare[30..31] = 0xFF; spare[0..8]
  // are read. Sets the two codec sizes.
  int iGenBch(unsigned char* sector, unsigned char* spare);
  // One int per bit, most significant bit of each byte first.
  void vByte2Bit(unsigned char* bytes, int* bits, int count);
  // The parity array from the message array (the work arrays); false when
  // they are absent or the codec sizes do not fit them.
  bool encode_bch();
  // nbits bits into nbits / 8 bytes, packed from the end.
  void vBit2ByteMem(int* bits, unsigned char* bytes, int nbits);
  // out[j] = in[1032 - j] for j = 0..1032.
  void iChangeToBch(unsigned char* in, unsigned char* out);

  // The codec's work arrays, ints created in host memory; null until Initialize.
  int* m_bch_msg_bits_p = nullptr;
  int* m_bch_par_bits_p = nullptr;
  // The re-encoded copy of a page, and a page of 0xFF (m_page_sz_bytes each).
  u8* m_work_page_p = nullptr;
  u8* m_blank_page_p = nullptr;
  // Code and message length in bits, set by iGenBch.
  u32 m_bch_code_len = 0;
  u32 m_bch_msg_len = 0;
  SN_UPDATE_INFO SnUpdateinfo[NUM_RANGES];

 private:
  // The owners of the four buffers above; freed by the destructor.
  bbm::HostBlock m_msg_bits_mem;
  bbm::HostBlock m_par_bits_mem;
  bbm::HostArray<u8> m_work_page_mem;
  bbm::HostArray<u8> m_blank_page_mem;
};
