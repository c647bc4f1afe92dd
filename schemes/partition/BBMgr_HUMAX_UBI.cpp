// BBMgr_HUMAXUBI: the rules and the erase-counter template of the HUMAX UBI
// image scheme.
#include "schemes/partition/BBMgr_HUMAX_UBI.h"

#include <cstring>

#include "ecc/bch.h"
#include "ecc/crc.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

const UbiRules kHumaxUbiRules = {
    kHumaxUbiFile,
    "BBMgr_HUMAXUBI",
    "BBMgr_HUMAXUBI: dtor\n",
    "UBI Loading complite\n",
    false,  // a fill range must end before the image's last block
    0,
    BBMgr_HUMAXUBI::TemplateBuild,
    true,  // built once per object
    true,  // blank rules
    nullptr,
    nullptr,
    UbiTranslateTrace::kLastFills,
};

namespace {
// The header words in standard byte order; the sequence and CRC go in later.
const u32 kHeadWords[6] = {0x55424923u, 0x01000000u, 0, 0, 0x00000800u, 0x00001000u};
}  // namespace

u32 BBMgr_HUMAXUBI::crc32(u32 crc, const u8* data, int n) {
  return ecc::Crc32Update(crc, data, n > 0 ? (size_t)n : 0);
}

bool BBMgr_HUMAXUBI::CalculateSpareData(const u8* page, size_t page_len, size_t main_bytes,
                                        u8* spare, size_t spare_len) {
  return ecc::HumaxSpareData(page, page_len, main_bytes, spare, spare_len);
}

bool BBMgr_HUMAXUBI::CalculateECC(const u8* data, u8* out, int n, int k, int len, int ecc_bytes) {
  return ecc::BchSerialCodeD(data, out, n, k, len, ecc_bytes);
}

void BBMgr_HUMAXUBI::SwapBuff(u8* buf, u32 n) {
  for (u32 g = 0; g + 3 < n; g += 4) {
    std::swap(buf[g], buf[g + 3]);
    std::swap(buf[g + 1], buf[g + 2]);
  }
}

bool BBMgr_HUMAXUBI::EcHeaderBuild(UbiSchemeBody& body, u32 i, u8 head[64], bool seq_reversed) {
  const ubi::UbiPartitionEntry& e = body.Header().m_ubi_entry[i];
  FlashProgAPI* api = body.m_flashapi_p;
  const char* file = body.Rules().file;
  const u64 at = (u64)body.m_page_sz_bytes * body.m_pages_per_blk * (e.LStart + 1) + 24;
  u8 seq[4];
  if (at > 0xFFFFFFFFull) {
    api->ErrorRaise(553, __LINE__, file, "ImageBufGet failed");
    return false;
  }
  if (!ubi::ImageRead(api, (u32)at, seq, sizeof seq, file)) return false;
  dbgprintf("UBI[%d]'s PartitionStart = %0X\n", (int)i, (unsigned)(at - 24));
  dbgprintf("UBI[%d]'s img_seq = %02X%02X%02X%02X\n", (int)i, seq[0], seq[1], seq[2], seq[3]);
  std::memset(head, 0, 64);
  for (u32 w = 0; w < 6; ++w) st_be32(head + 4 * w, kHeadWords[w]);
  for (u32 k = 0; k < 4; ++k) head[24 + k] = seq_reversed ? seq[3 - k] : seq[k];
  st_be32(head + 60, crc32(0xFFFFFFFFu, head, 60));
  return true;
}

bool BBMgr_HUMAXUBI::TemplateBuild(UbiSchemeBody& body, u32 i, u8* page) {
  FlashProgAPI* api = body.m_flashapi_p;
  // The page holds every group reversed, the sequence bytes as the image
  // holds them: the standard-order copy holds them reversed.
  u8 head[64];
  if (!EcHeaderBuild(body, i, head, true)) return false;
  SwapBuff(head, sizeof head);
  std::memcpy(page, head, sizeof head);
  const u32 main = body.m_mainarea_sz_bytes, p = body.m_page_sz_bytes;
  if (!CalculateSpareData(page, p, main, page + main, p - main)) {
    api->ErrorRaise(552, __LINE__, kHumaxUbiFile,
                    "HUMAX UBI Style: BCH parity does not fit the spare area");
    return false;
  }
  if (body.m_dev_word_size == 2) SwapEndianBuff(page, p);
  return true;
}
