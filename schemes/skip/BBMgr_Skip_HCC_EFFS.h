// BBMgr_Skip_HCC_EFFS: the plain skip from block 0 (BBMgr_Skip) for targets
// whose flash file system reads the factory bad-block list from the last page
// of the first good block. That page of image block 0 is replaced, per
// socket, by the socket's list page, rebuilt after every scan:
//
//   0..3        42 23 1A BB
//   4..7        CRC of bytes 8..2047, little-endian
//   8..9        n, 16-bit little-endian
//   10..        n block numbers, 16-bit little-endian, in list order
//   rest        FF up to byte 2047
//   2048..2051  FF
//   2052..2055  the spare code over bytes 0..2047
//   2056..2059  53 74 98 78
//   2060..      FF
//
// The layout needs a 2048-byte main area and at least 12 spare bytes.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"

namespace skipfamily {
inline constexpr char kSkipHccEffsFile[] = "..\\BBMgr_Skip_HCC_EFFS";
}  // namespace skipfamily

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_HCC_EFFS() override;

  // The codes of the list page.
  static unsigned long CalculateECC_Page63_CRC32(unsigned char* out, unsigned char* data,
                                                 unsigned long len);
  static unsigned long CRC32Helper(unsigned long crc, unsigned char b);
  static void CalculateECC_SpareArea(unsigned char* out, unsigned char* data,
                                     unsigned long len);

  // Bytes of one page, main plus spare.
  u32 m_page_bytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
  bbm::HostArraySet<u8> m_page_buf_p;  // the socket's list page

 private:
  void BuildListPage(u32 s);
};
