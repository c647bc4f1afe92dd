// UbiImageHeader: reading, checks and the fill ranges.
#include "schemes/partition/UbiImageHeader.h"

#include <cstdio>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace ubi {
namespace {

bool Fail(FlashProgAPI* api, u32 code, u16 line, const char* file, const char* text) {
  api->ErrorRaise(code, line, file, text);
  return false;
}

bool EntryFail(FlashProgAPI* api, u16 line, const char* file, const char* fmt, u32 i) {
  char text[80];
  std::snprintf(text, sizeof text, fmt, (int)i);
  return Fail(api, 553, line, file, text);
}

}  // namespace

u32 UbiImageHeader::FillOwner(u32 blk) const {
  for (u32 i = 0; i < listed; ++i)
    if (Ubi(i) && blk >= m_Blank_info[i][0] && blk < m_Blank_info[i][1]) return i;
  return kEntries;
}

u32 UbiImageHeader::DataOwner(u32 blk) const {
  for (u32 i = 0; i < listed; ++i) {
    const UbiPartitionEntry& e = m_ubi_entry[i];
    if (Ubi(i) && blk >= e.LStart + 1 && blk < e.LStart + e.LSize + 1) return i;
  }
  return kEntries;
}

bool ImageRead(FlashProgAPI* api, u32 off, u8* dst, u32 len, const char* file) {
  u8* p = dst;
  if (api->ImageBufGet(off, &p, len) < len)
    return Fail(api, 553, __LINE__, file, "ImageBufGet failed");
  return true;
}

bool HeaderRead(const BadBlockMgr& m, UbiImageHeader& h, const char* file) {
  FlashProgAPI* api = m.m_flashapi_p;
  u8 count[4];
  u8 raw[kEntries * 16];
  if (!ImageRead(api, kCountOffset, count, sizeof count, file) ||
      !ImageRead(api, kEntryOffset, raw, sizeof raw, file) ||
      !ImageRead(api, kUbiFlagOffset, h.IsUBIFS, kEntries, file))
    return false;
  if (m.m_dev_word_size == 2)
    for (u32 k = 0; k + 1 < sizeof raw; k += 2) {
      const u8 t = raw[k];
      raw[k] = raw[k + 1];
      raw[k + 1] = t;
    }
  h.m_num_partitions = ld_le32(count);
  dbgprintf("m_num_partitions = %d\n", (int)h.m_num_partitions);
  if (h.m_num_partitions == 0)
    return Fail(api, 553, __LINE__, file, "Image Error: Number of Partitions set to 0.");
  if (h.m_num_partitions > kEntries)
    return Fail(api, 553, __LINE__, file, "Image Error: Number of Partitions exceeds 15.");
  dbgprintf("IsUBIFS = ");
  for (u32 i = 0; i < kEntries; ++i) dbgprintf("Part[%d] : 0x%X ", (int)i, (unsigned)h.IsUBIFS[i]);
  dbgprintf("\n");

  for (u32 i = 0; i < kEntries; ++i) {
    const u8* r = raw + 16 * i;
    h.m_ubi_entry[i] = {ld_le32(r), ld_le32(r + 4), ld_le32(r + 8), ld_le32(r + 12)};
  }
  h.listed = 0;
  u32 total = 1;
  for (u32 i = 0; i < h.m_num_partitions; ++i) {
    const UbiPartitionEntry& e = h.m_ubi_entry[i];
    if (e.LSize == 0) break;
    dbgprintf("ubi: %d, LStart = %d, LSize = %d, PStart = %d, PSize = %d\n", (int)i, (int)e.LStart,
              (int)e.LSize, (int)e.PStart, (int)e.PSize);
    // Checked before use: the map has m_img_blocks entries and each socket's
    // blocks of one partition must stay inside its own physical range.
    if ((u64)e.LStart + e.LSize >= m.m_img_blocks)
      return EntryFail(api, __LINE__, file, "Image Error: Partition %d data exceed the image.", i);
    if (e.LSize > e.PSize)
      return EntryFail(api, __LINE__, file, "Image Error: Partition %d data exceed its size.", i);
    if ((u64)e.PStart + e.PSize > m.m_dev_blocks)
      return EntryFail(api, __LINE__, file, "Image Error: Partition %d exceeds the device.", i);
    for (u32 j = 0; j < i; ++j) {
      const UbiPartitionEntry& o = h.m_ubi_entry[j];
      if (e.PStart < o.PStart + o.PSize && o.PStart < e.PStart + e.PSize)
        return EntryFail(api, __LINE__, file,
                         "Image Error: Partition %d overlaps an earlier partition.", i);
    }
    // The fill blocks are numbered from the end of the data; a gap would
    // number them differently from the data walk.
    if (e.LStart != total - 1)
      return EntryFail(api, __LINE__, file, "Image Error: Partition %d LStart is not contiguous.",
                       i);
    total += e.LSize;
    h.listed = i + 1;
  }
  h.m_tot_real_img_blks = total;
  dbgprintf("m_tot_real_img_blks = %d\n", (int)total);
  return true;
}

bool FillRanges(const BadBlockMgr& m, UbiImageHeader& h, bool cut, const char* file) {
  FlashProgAPI* api = m.m_flashapi_p;
  const u32 img = m.m_img_blocks;
  u64 total = h.m_tot_real_img_blks;
  h.m_pad_overflow = false;
  for (u32 i = 0; i < kEntries; ++i) h.m_Blank_info[i][0] = h.m_Blank_info[i][1] = 0;
  for (u32 i = 0; i < h.listed; ++i) {
    if (!h.Ubi(i)) continue;
    const UbiPartitionEntry& e = h.m_ubi_entry[i];
    const u64 st = total;
    u64 end = total + h.Fill(i);
    dbgprintf("ubi: %d, dwSt = %d, PSize = %d, LSize = %d, dwEnd = %d\n", (int)i, (int)st,
              (int)e.PSize, (int)e.LSize, (int)end);
    if (cut && end > img) {
      h.m_pad_overflow = true;
      end = img;
    }
    if (st >= img) return Fail(api, 32, __LINE__, file, "assert failed: dwSt < m_img_blocks");
    if (!cut && end >= img) return Fail(api, 32, __LINE__, file, "assert failed: dwEnd < m_img_blocks");
    h.m_Blank_info[i][0] = (u32)st;
    h.m_Blank_info[i][1] = (u32)end;
    dbgprintf("ubi: [%d], dwinfo -> start = %d, end = %d\n", (int)i, (int)st, (int)end);
    total += h.Fill(i);
  }
  h.m_tot_img_blks = (u32)total;
  dbgprintf("m_tot_img_blks = %d\n", (int)total);
  return true;
}

}  // namespace ubi
