/*
 * Places a header of bad-block replacements in the reserved blocks at the device end and supplies
 * its bytes to the programming job. Sizes comes first, since it sets the limit n and the R = n + 2
 * reserved blocks that the later steps use; Prepare then allocates the buffers and sets the
 * program map. Once the bad lists are read, Place picks two header blocks and the replacements for
 * each socket, and Build writes the header from them. Translate and PageData then serve these
 * results.
 */
#include "schemes/reserved/FfxBbmHeader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ecc/crc.h"
#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace reserved {

namespace {
const char kSignature[8] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};
const char kNoMemory[] = "NO enough memory gotten\n";

bool Listed(const BadBlockMgr& m, u32 s, u32 blk) {
  const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  for (u32 i = 0; list != nullptr && i < m.m_num_listed[s]; ++i)
    if (list[i].blk == blk) return true;
  return false;
}

// The highest block below top that socket s does not list; false for none.
bool GoodBelow(const BadBlockMgr& m, u32 s, u32 top, u32& blk) {
  for (u32 b = top; b-- > 0;) {
    if (!Listed(m, s, b)) {
      blk = b;
      return true;
    }
  }
  return false;
}

int Refuse(BadBlockMgr& m, u32 s, const char* text) {
  m.m_flashapi_p->EventLogPost(text);
  return m.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0 ? 1 : 0;
}
}  // namespace

bool FfxBbmHeader::Sizes(BadBlockMgr& m, FfxBbmMembers f, u32 ratio, const char* file) {
  FlashProgAPI* api = m.m_flashapi_p;
  u32 v = 0;
  // ratio is the number of bad blocks allowed per 1024: 4096 blocks at a ratio of 20 give 80,
  // hence 82 reserved blocks. The u64 cast keeps the product from wrapping.
  m.m_blk_bad_max = (u32)((u64)m.m_dev_blocks * ratio / 1024);
  if (api->SpecialFeatureGet("BB: max allowed", &v) && v < m.m_dev_blocks) m.m_blk_bad_max = v;
  f.reserved_blocks = m.m_blk_bad_max + 2;
  dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", (unsigned)m.m_blk_bad_max,
            (unsigned)f.reserved_blocks);
  v = 0;
  f.serial = api->SpecialFeatureGet("Serial Number", &v) ? v : 0;
  dbgprintf("Serial Number = 0x%X\n", (unsigned)f.serial);
  // The header's slots describe R blocks from the device end.
  if ((u64)f.reserved_blocks > m.m_dev_blocks) {
    // Reached, for example, with 1024 blocks and a setting of 1023, which passes the test above
    // but makes R 1025.
    api->ErrorRaise(553, __LINE__, file, "Parameter out of range: BB: max allowed");
    return false;
  }
  return true;
}

void FfxBbmHeader::Free(FfxBbmMembers f) {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    delete[] f.header[s];
    f.header[s] = nullptr;
    delete[] f.header_page[s];
    f.header_page[s] = nullptr;
  }
}

bool FfxBbmHeader::Prepare(BadBlockMgr& m, FfxBbmMembers f, u32 h, const char* file) {
  FlashProgAPI* api = m.m_flashapi_p;
  // The qualified name runs the base version itself; a plain call would go to the scheme's
  // override.
  m.BadBlockMgr::Initialize();
  const u32 b_end = m.m_dev_blocks, n = m.m_blk_bad_max;
  // The header's logical block lies inside the image and the device.
  if (m.m_img_blocks > b_end) {
    api->ErrorRaise(553, __LINE__, file, "Image blks exceed device blks");
    return false;
  }
  if (m.m_img_blocks < 2) {
    api->ErrorRaise(553, __LINE__, file, "Image blks too few for the header block");
    return false;
  }
  f.header_len = kFixedBytes + 4 * f.reserved_blocks;
  // The extra page of 0xFF lets PageData copy a full main area even where the header ends partway
  // through a page.
  const u32 header_bytes = f.header_len + m.m_page_sz_bytes;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (f.header[s] == nullptr) f.header[s] = new (std::nothrow) u8[header_bytes];
    if (f.header_page[s] == nullptr) f.header_page[s] = new (std::nothrow) u8[m.m_page_sz_bytes];
    if (f.header[s] == nullptr || f.header_page[s] == nullptr) {
      api->ErrorRaise(553, __LINE__, file, kNoMemory);
      return false;
    }
    std::memset(f.header[s], 0xFF, header_bytes);
    std::memset(f.header_page[s], 0xFF, m.m_page_sz_bytes);
  }
  char line[256];
  if (m.m_img_blocks < b_end) {
    std::snprintf(line, sizeof line,
                  "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has "
                  "#%d blocks, Please note the block#%dth within your data file have to be empty, "
                  "otherwise this BBM CANNOT work properly!\n",
                  (int)m.m_img_blocks, (int)b_end, (int)h);
    api->EventLogPost(line);
  }
  std::snprintf(line, sizeof line,
                "Please note the blocks from #%d to #%d of data file will be truncated as this is "
                "bad block reserved area!\n",
                (int)(b_end - n), (int)(b_end - 1));
  api->EventLogPost(line);
  // b runs from b_end - 1 down to b_end - n: 1023 to 1004 for 1024 blocks and n = 20. h can be one
  // of these, so it is passed over here and switched on below.
  for (u32 b = b_end; b-- > b_end - n;)
    if (b < m.m_img_blocks && b != h) api->BlockFlagSet(BLOCK_MAP_PROGRAM, b, false);
  api->BlockFlagSet(BLOCK_MAP_PROGRAM, h, true);
  api->BlockFlagsApply();
  api->EventLogPost("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
  return true;
}

int FfxBbmHeader::Place(BadBlockMgr& m, FfxBbmMembers f, bool first_is_next) {
  const u32 b_end = m.m_dev_blocks;
  const u32 rba_start = b_end - m.m_blk_bad_max;
  const u32 bound = b_end - f.reserved_blocks;  // the lowest block a slot describes
  char text[96];
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
    const u32 c = m.m_num_listed[s];
    // Each entry first stands for itself, so a bad block left without a replacement does not keep
    // one from an earlier run.
    for (u32 i = 0; i < c; ++i) list[i].aux = list[i].blk;
    f.header_phy[s] = f.header_next[s] = b_end - 1;
    u32 first = 0, second = 0;
    // first has to lie above rba_start, because second must be a lower block that is still not
    // below rba_start.
    if (!GoodBelow(m, s, b_end, first) || first <= rba_start) {
      std::snprintf(text, sizeof text, "FAILED to found m_HeaderPhyBlockNext at dut%d", (int)s);
      if (Refuse(m, s, text)) return 1;
      continue;
    }
    if (!GoodBelow(m, s, first, second) || second < rba_start) {
      std::snprintf(text, sizeof text, "FAILED to found m_HeaderPhyBlock at dut%d", (int)s);
      if (Refuse(m, s, text)) return 1;
      continue;
    }
    f.header_next[s] = first_is_next ? first : second;
    f.header_phy[s] = first_is_next ? second : first;
    // Replacements from the top down, past the header blocks and the listed
    // blocks, never below the header's last slot.
    u32 next = b_end;  // candidates lie below it
    for (u32 i = 0; i < c; ++i) {
      const u32 b = list[i].blk;
      if (b > rba_start) continue;  // a reserved bad block stands for itself
      // The search goes on below the last replacement, so none is used twice. With 1024 blocks, n
      // = 20, header blocks 1023 and 1022, and 7, 300 and 1021 bad, block 7 gets 1020 and block
      // 300 gets 1019. The lowest possible candidate is bound, here 1002.
      u32 cand = next;
      bool found = false;
      while (!found && cand > bound) {
        --cand;
        found = cand != first && cand != second && !Listed(m, s, cand);
      }
      if (!found) {
        std::snprintf(text, sizeof text, "FAILED to found replacement of block %d at dut%d",
                      (int)b, (int)s);
        if (Refuse(m, s, text)) return 1;
        break;
      }
      list[i].aux = cand;
      next = cand;
    }
  }
  return 0;
}

void FfxBbmHeader::Build(BadBlockMgr& m, FfxBbmMembers f, const char* file) {
  const u32 b_end = m.m_dev_blocks, r = f.reserved_blocks, len = f.header_len;
  // Ends at the smallest power of two that holds the main area: 2048 bytes give 11. The limit of
  // 31 keeps the shift valid.
  u32 log2 = 1;
  while (log2 < 31 && (1u << log2) < m.m_mainarea_sz_bytes) ++log2;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    u8* h = f.header[s];
    if (h == nullptr) {
      m.m_flashapi_p->ErrorRaise(553, __LINE__, file, kNoMemory);
      return;
    }
    std::memset(h, 0xFF, len);
    std::memcpy(h, kSignature, sizeof kSignature);
    st_le32(h + 8, f.serial);
    st_le32(h + 12, 12);
    st_le16(h + 16, (u16)m.m_pages_per_blk);
    h[18] = (u8)log2;
    h[19] = 0;
    st_le32(h + 20, r & 0xFFFF);
    st_le32(h + 24, b_end - r);
    st_le32(h + 28, r);
    st_le32(h + 32, 1);
    st_le32(h + 36, f.header_next[s] & 0x00FFFFFF);
    st_le32(h + 40, 0);
    st_le32(h + 44, 0);
    // Slot i describes block B - i; nothing outside the R slots is written.
    const auto slot = [&](u32 blk, u32 value) {
      // With 1024 blocks, block 1023 is slot 1 at byte 48, and with R = 22 block 1002 is slot 22
      // at byte 132.
      const u32 i = b_end - blk;
      if (blk < b_end && i >= 1 && i <= r) st_le32(h + 44 + 4 * i, value);
    };
    const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
    // A replacement's slot holds the bad block it stands for, so 1020 holds 7, and a bad reserved
    // block's slot holds its own number. A user block left mapped to itself lies outside the slots
    // and writes nothing. The header blocks are written afterwards and win over a list entry for
    // the same slot.
    for (u32 i = 0; list != nullptr && i < m.m_num_listed[s]; ++i) slot(list[i].aux, list[i].blk);
    slot(f.header_phy[s], kHeaderFlag + f.header_phy[s]);
    slot(f.header_next[s], kHeaderFlag + f.header_next[s]);
    // Computed while its own field is still 0 and after the last slot is written. The byte swap
    // for 16-bit devices must stay behind it, since the checksum covers the unswapped bytes.
    st_le32(h + 44, ecc::Crc32(h, len));
    if (m.m_dev_word_size == 2) {
      for (u32 i = 0; i + 1 < len; i += 2) {
        const u8 t = h[i];
        h[i] = h[i + 1];
        h[i + 1] = t;
      }
    }
  }
}

void FfxBbmHeader::PageData(BadBlockMgr& m, FfxBbmMembers f, u32 h, u32 blk, u32 page,
                            BadBlockMgr::DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) {
  m.BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (!HeaderPage(m, f, h, blk, page)) return;
  // Kept aside because the loop overwrites data[0]. Each socket's page starts as a copy of the
  // image page, or as 0xFF without one, and only its main area is then replaced, so the image's
  // spare bytes remain.
  const u8* image = data[0];
  const u32 main = m.m_mainarea_sz_bytes;
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    u8* p = f.header_page[s];
    if (image != nullptr)
      std::memcpy(p, image, m.m_page_sz_bytes);
    else
      std::memset(p, 0xFF, m.m_page_sz_bytes);
    std::memcpy(p, f.header[s] + (size_t)page * main, main);
    data[s] = p;
  }
}

void FfxBbmHeader::Translate(BadBlockMgr& m, const FfxBbmMembers& f, u32 h, u32 logical,
                             u32 phys[4]) {
  // Tested before the bad list, so the header goes to its chosen block even if h itself is listed
  // bad.
  if (logical == h) {
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) phys[s] = f.header_phy[s];
    dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n",
              (int)phys[0], (int)phys[1], (int)phys[2], (int)phys[3]);
    return;
  }
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    phys[s] = logical;
    const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
    for (u32 i = 0; list != nullptr && i < m.m_num_listed[s]; ++i) {
      if (list[i].blk == logical) {
        phys[s] = list[i].aux;
        break;
      }
    }
  }
}

void FfxBbmHeader::SectorCodes(u8* page, u32 main_bytes, u32 spare_bytes, u32 from) {
  u8* spare = page + main_bytes;
  for (u32 k = 0; k < main_bytes / 512; ++k) {
    // The three code bytes of sector k go to from + 3k, low byte first: 2048 main bytes fill from
    // to from + 11. Bytes past the spare area are dropped, and the u64 position keeps a large from
    // from wrapping back into range.
    const u32 c = ~ecc::SplitCode(page + 512 * k, 512);
    for (u32 i = 0; i < 3; ++i) {
      const u64 at = (u64)from + 3 * k + i;
      if (at < spare_bytes) spare[at] = (u8)(c >> (8 * i));
    }
  }
}

}  // namespace reserved
