// BBMgr_IP8855E_MICRON_UBI: the rules, the template and the boot record of
// the IP8855E UBI image scheme.
#include "schemes/partition/BBMgr_IP8850E_MICRON_UBI.h"

#include <cstring>

#include "ecc/bch.h"
#include "ecc/crc.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "schemes/partition/BBMgr_HUMAX_UBI.h"

const UbiRules kIp8855eUbiRules = {
    kIp8855eUbiFile,
    "BBMgr_IP8855E_MICRON_UBI",
    "BBMgr_HUMAXUBI: dtor\n",
    "UBI Loading complite\n",
    false,  // a fill range must end before the image's last block
    0,
    BBMgr_IP8855E_MICRON_UBI::TemplateBuild,
    true,  // built once per object
    true,  // blank rules
    BBMgr_IP8855E_MICRON_UBI::GeometryCheck,
    BBMgr_IP8855E_MICRON_UBI::BootPageBuild,
    UbiTranslateTrace::kLowBlocks,
};

namespace {
constexpr u32 kMain = 2048, kPage = 2112, kPages = 64;

const u8 kBootHead[24] = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                          0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
const u8 kBootTail[4] = {0x00, 0x04, 0x00, 0x00};  // at 48

// Parity of a built page; the geometry is fixed, so the codec accepts it.
void Spare(u8* page) {
  BBMgr_IP8855E_MICRON_UBI::CalculateSpareData(page, kPage, kMain, page + kMain, kPage - kMain);
}
}  // namespace

u32 BBMgr_IP8855E_MICRON_UBI::crc32(u32 crc, const u8* data, int n) {
  return ecc::Crc32Update(crc, data, n > 0 ? (size_t)n : 0);
}

bool BBMgr_IP8855E_MICRON_UBI::CalculateSpareData(const u8* page, size_t page_len,
                                                  size_t main_bytes, u8* spare, size_t spare_len) {
  return ecc::Ip8855eSpareData(page, page_len, main_bytes, spare, spare_len);
}

void BBMgr_IP8855E_MICRON_UBI::CalculateECC(const u8* data, u8* out13) {
  ecc::Ip8855eCode(data, out13);
}

void BBMgr_IP8855E_MICRON_UBI::reverse_bytes(u8* sector) { ecc::ReverseBytes512(sector); }

bool BBMgr_IP8855E_MICRON_UBI::GeometryCheck(UbiSchemeBody& body) {
  // Buffers, the sequence offset and the boot record's page numbers all
  // assume this geometry.
  if (body.m_page_sz_bytes == kPage && body.m_mainarea_sz_bytes == kMain &&
      body.m_pages_per_blk == kPages)
    return true;
  body.m_flashapi_p->ErrorRaise(
      552, __LINE__, kIp8855eUbiFile,
      "HUMAX IP8855E Ubi Style needs 2048+64 byte pages and 64 pages per block");
  return false;
}

bool BBMgr_IP8855E_MICRON_UBI::TemplateBuild(UbiSchemeBody& body, u32 i, u8* page) {
  if (!BBMgr_HUMAXUBI::EcHeaderBuild(body, i, page, false)) return false;
  std::memset(page + 64, 0xFF, kPage - 64);
  Spare(page);
  if (body.m_dev_word_size == 2) SwapEndianBuff(page, kPage);
  return true;
}

void BBMgr_IP8855E_MICRON_UBI::BootPageBuild(UbiSchemeBody& body, u32 s, u8* page) {
  std::memcpy(page, kBootHead, sizeof kBootHead);
  const BB_LIST_ENTRY* list = body.m_bad_list_p[s];
  const u32 n = list ? body.m_num_listed[s] : 0;
  for (u32 k = 0; k < 2; ++k) {
    const u32 start = body.Header().m_ubi_entry[k + 1].PStart;
    u32 below = 0;
    for (u32 b = 0; b < n; ++b) below += list[b].blk < start;
    st_le32(page + 24 + 4 * k, (start + below) * kPages);
  }
  std::memcpy(page + 48, kBootTail, sizeof kBootTail);
  Spare(page);
}
