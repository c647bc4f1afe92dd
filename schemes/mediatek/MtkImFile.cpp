// MtkImFile: reading the IM file and the FS disk headers from the image,
// with their range checks, and the job blocks they name.
#include "schemes/mediatek/MtkImFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {
const char kAllocFailed[] = "Allocation of V310 buffers Failed.";
const char kImError[] = "IM File Error.\n";
const u32 kRecordBytes = 16;
}  // namespace

u32 MtkImFile::Word(const u8* p) const { return ld_be32(p); }  // after the swaps

u64 MtkImFile::ImageBytes() const {
  return (u64)m_scheme.m_dev_blocks * m_scheme.m_pages_per_blk * m_scheme.m_page_sz_bytes;
}

u32 MtkImFile::TableBlocks(const Disk& d) const {
  const u64 block_main = (u64)m_scheme.m_pages_per_blk * m_scheme.m_mainarea_sz_bytes;
  return (u32)((d.h[7] + block_main - 1) / block_main);
}

void MtkImFile::Refuse(const char* field) {
  char text[100] = "";
  std::snprintf(text, sizeof text, "IM file field %s out of range\n", field);
  m_scheme.m_flashapi_p->EventLogPost(text);
  m_scheme.m_flashapi_p->ErrorRaise(553, __LINE__, m_file, kImError);
}

void MtkImFile::Oom() { m_scheme.m_flashapi_p->ErrorRaise(553, __LINE__, m_file, kAllocFailed); }

u64 MtkImFile::MainOnlyEnd(u64 offset, u64 size) const {
  const u64 page = m_scheme.m_page_sz_bytes, main = m_scheme.m_mainarea_sz_bytes;
  u64 pos = offset;
  if (pos % page >= main) pos = (pos / page + 1) * page;
  if (size == 0) return pos;
  const u64 at = pos % page + size;  // main bytes from the page's start
  return pos / page * page + (at - 1) / main * page + (at - 1) % main + 1;
}

void MtkImFile::GetImageData(u64 offset, u8* buf, u32 size, bool main_only, bool swap16,
                             bool swap32) {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  if (offset >= ImageBytes() || buf == nullptr || size == 0) {
    dbgprintf("offset %d pbuf 0x%X size %d\n", (int)offset, (unsigned)(uintptr_t)buf, (int)size);
    api->ErrorRaise(553, __LINE__, m_file, "Invalid parameter for GetImageData.\n");
    return;
  }
  const u64 page = m_scheme.m_page_sz_bytes, main = m_scheme.m_mainarea_sz_bytes;
  u64 pos = offset;
  u32 got = 0;
  while (got < size) {
    u32 n = size - got;
    if (main_only) {
      if (pos % page >= main) {
        pos = (pos / page + 1) * page;
        continue;
      }
      if (n > main - pos % page) n = (u32)(main - pos % page);
    }
    u8* dst = buf + got;
    if (pos + n > 0xFFFFFFFFull || api->ImageBufGet((u32)pos, &dst, n) != n) {
      api->ErrorRaise(553, __LINE__, m_file, "Size unmatch.\n");
      return;
    }
    got += n;
    pos += n;
  }
  if (m_scheme.m_dev_word_size == 2 && swap16 && size >= 2)
    m_scheme.BBMgr_SwapEndian(buf, size & ~1u, nullptr, 16);
  if (swap32 && size >= 4) m_scheme.BBMgr_SwapEndian(buf, size & ~3u, nullptr, 32);
}

void MtkImFile::ReadTable(bbm::HostArray<Entry>& table, u32 at, u32 n, const char* field) {
  if ((u64)n * kRecordBytes > 0xFFFFFFFFull || MainOnlyEnd(at, (u64)n * kRecordBytes) > ImageBytes()) {
    Refuse(field);
    return;
  }
  table.Free();
  const u32 bytes = n == 0 ? kRecordBytes : n * kRecordBytes;
  if (table.Take(m_scheme.m_flashapi_p, bytes / kRecordBytes, 0) == nullptr) {
    Oom();
    return;
  }
  if (n == 0) return;
  u8* raw = reinterpret_cast<u8*>(table.get());
  GetImageData(at, raw, n * kRecordBytes, true, true, true);
  // The records in place: each word decoded from its own four bytes.
  for (u32 i = 0; i < n; ++i) {
    u8 rec[kRecordBytes];
    std::memcpy(rec, raw + kRecordBytes * i, kRecordBytes);
    table[i] = Entry{Word(rec), Word(rec + 4), Word(rec + 8), Word(rec + 12)};
  }
}

void MtkImFile::Read(u32 prog_blocks) {
  m_prog_blocks = prog_blocks;
  const u32 main = m_scheme.m_mainarea_sz_bytes;
  u8 raw[4 * kHeaderWords];
  GetImageData(0, raw, sizeof raw, true, true, true);
  for (u32 w = 0; w < kHeaderWords; ++w) m_header[w] = Word(raw + 4 * w);
  const u32 page_size = m_header[0] & 0xFFFF, block_kb = m_header[0] >> 16;
  const u32 feature = m_header[2] >> 8, io = m_header[2] & 0xFF;
  const u32 ecc = m_header[3] >> 16, fdm = m_header[3] & 0xFFFF, imex = m_header[4];
  dbgprintf("BBMgr_MTK_WCT_V310::Initialize() pageSize %d fdmVer %d \n", (int)page_size, (int)fdm);
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  if (feature != 0 || fdm != 0x500 || ecc != 3 || imex != 1) {
    dbgprintf("IM File is not supported. FeatureSet 0x%X FDMVer 0x%X ECCVer 0x%X IMEXVer 0x%X\n",
              (unsigned)feature, (unsigned)fdm, (unsigned)ecc, (unsigned)imex);
    api->ErrorRaise(553, __LINE__, m_file, "IM File is not supported");
    return;
  }
  if ((u64)block_kb * 1024 != (u64)m_scheme.m_pages_per_blk * main || page_size != main ||
      io != m_scheme.m_dev_width) {
    dbgprintf("IM File is unmatch with device. blockSize 0x%X pageSize 0x%X ioWidth 0x%X\n",
              (unsigned)block_kb, (unsigned)page_size, (unsigned)io);
    api->ErrorRaise(553, __LINE__, m_file, "IM File is unmatch with device");
    return;
  }
  m_regions = m_header[11] & 0xFFFF;
  m_images = m_header[11] >> 16;
  // Region r's record lies at 20 r + 8 .. 20 r + 15 of the layout page.
  if (m_regions >= 2 && 20ull * (m_regions - 1) + 15 >= main) return Refuse("w11 regions");
  ReadTable(m_regionTable, m_header[8], m_regions, "w8 region table");
  ReadTable(m_imageTable, m_header[9], m_images, "w9 image table");

  m_codeImageCnt = m_images;
  for (u32 i = 0; i < m_images; ++i)
    if (m_imageTable[i].flags & FLAG_FS) {
      m_codeImageCnt = i;
      break;
    }
  m_fsImageCnt = m_images - m_codeImageCnt;
  dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_codeImageCnt %d m_fsImageCnt %d \n",
            (int)m_codeImageCnt, (int)m_fsImageCnt);
  // Code image i's record lies at 16 i + 36 .. 16 i + 43 of the code list page.
  if (m_codeImageCnt >= 2 && 16ull * (m_codeImageCnt - 1) + 43 >= main) return Refuse("w11 images");

  u8 count_raw[4];
  if (MainOnlyEnd(m_header[10], 4) > ImageBytes()) return Refuse("w10 control information");
  GetImageData(m_header[10], count_raw, 4, true, true, true);
  const u32 count = Word(count_raw);
  dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_ctrlInfo.size %d \n", (int)count);
  if ((u64)count * 4 > 0xFFFFFFFFull || MainOnlyEnd((u64)m_header[10] + 4, (u64)count * 4) > ImageBytes())
    return Refuse("w10 control information");
  // A buffer of another count is never reused: a larger count would pass it.
  if (!m_ctrlInfo || count != m_ctrlCount) {
    m_ctrlInfo.Free();
    m_ctrlCount = 0;
    if (m_ctrlInfo.Take(api, count == 0 ? 1 : count, 0) == nullptr) return Oom();
  }
  m_ctrlCount = count;
  if (count > 0) {
    u8* raw_ctrl = reinterpret_cast<u8*>(m_ctrlInfo.get());
    GetImageData((u64)m_header[10] + 4, raw_ctrl, count * 4, true, true, true);
    for (u32 i = 0; i < count; ++i) {
      u8 w[4];
      std::memcpy(w, raw_ctrl + 4 * i, 4);
      m_ctrlInfo[i] = Word(w);
      if (m_ctrlInfo[i] >= m_scheme.m_dev_blocks) return Refuse("phyBlkIdx");
    }
  }

  for (u32 r = 0; r < m_regions; ++r)
    if ((u64)m_regionTable[r].first + m_regionTable[r].count > m_prog_blocks) return Refuse("region blocks");
  if (m_codeImageCnt > 0) InitCodeData();
  for (u32 i = 0; i < m_images; ++i)
    if ((u64)m_imageTable[i].first + m_imageTable[i].count > m_prog_blocks) return Refuse("image blocks");
  if (m_fsImageCnt > 0) InitFSData();
}

void MtkImFile::InitCodeData() {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  const u32 last = m_codeImageCnt - 1;
  m_UImageIdx = -1;
  for (u32 i = 0; i < m_codeImageCnt; ++i) {
    const u32 flags = m_imageTable[i].flags;
    if ((flags & FLAG_B_IMAGE) && i != last) {
      api->ErrorRaise(553, __LINE__, m_file, "B-Image is not the last code image");
      return;
    }
    if (flags & FLAG_U_IMAGE) {
      if (!(m_imageTable[last].flags & FLAG_B_IMAGE)) {
        api->ErrorRaise(553, __LINE__, m_file, "U-Image is not the last code image");
        return;
      }
      m_UImageIdx = (int)i;
    }
  }
  Entry& boot = m_imageTable[0];
  if (boot.first >= m_prog_blocks) return Refuse("image blocks");
  u8 w[4];
  GetImageData((u64)boot.first * m_scheme.m_pages_per_blk * m_scheme.m_page_sz_bytes + 20, w, 4, true,
               true, true);
  m_normalCBRBlockCount = Word(w);
  dbgprintf("BBMgr_MTK_WCT_V310::InitCodeData() m_normalCBRBlockCount %d\n", (int)m_normalCBRBlockCount);
  if (2ull * m_normalCBRBlockCount > m_prog_blocks) return Refuse("normal CBR block count");
  boot.reserve = boot.count;
  boot.count = 2 * m_normalCBRBlockCount;
}

u32 MtkImFile::WalkDisks(u32 f, u32 first, u32& entries, bool store) {
  const Entry& img = m_imageTable[f];
  const u64 end = (u64)img.first + img.count;
  const u64 block_bytes = (u64)m_scheme.m_pages_per_blk * m_scheme.m_page_sz_bytes;
  const u64 block_main = (u64)m_scheme.m_pages_per_blk * m_scheme.m_mainarea_sz_bytes;
  u32 n = 0;
  for (u64 e = img.first; e < end; ++n) {
    u8 raw[4 * kDiskWords];
    GetImageData(e * block_bytes, raw, sizeof raw, false, true, true);
    u32 h[kDiskWords];
    for (u32 k = 0; k < kDiskWords; ++k) h[k] = Word(raw + 4 * k);
    const u64 size = (u64)h[0] + (h[7] + block_main - 1) / block_main + h[3];
    const char* field = nullptr;
    if (h[1] < 1 || h[1] > 8)
      field = "h1 groups";
    else if (h[3] > h[5] || h[5] > h[2])
      field = "h3 h5 h2 entries";
    else if (h[7] < 16 + 2ull * h[3])
      field = "h7 table size";
    else if (e * block_bytes + sizeof raw + 4ull * h[2] > ImageBytes())
      field = "h2 entries";
    else if (size < 1 || e + size > end)
      field = "disk size";
    if (field != nullptr) {
      Refuse(field);
      return n;
    }
    if (store) {
      Disk& d = m_diskTable[first + n];
      d.first = (u32)e;
      std::memcpy(d.h, h, sizeof h);
      d.entry_at = entries;
      if (h[2] > 0) {
        u8* raw_e = reinterpret_cast<u8*>(&m_entries[entries]);
        GetImageData(e * block_bytes + sizeof raw, raw_e, 4 * h[2], false, true, true);
        for (u32 k = 0; k < h[2]; ++k) {
          u8 w[4];
          std::memcpy(w, raw_e + 4 * k, 4);
          const u32 v = Word(w);
          m_entries[entries + k] = v;
          if ((v & 0xFF) >= h[1] || (v & 0xFF) >= 8 || (v >> 8) >= m_scheme.m_dev_blocks) {
            Refuse((v & 0xFF) >= h[1] || (v & 0xFF) >= 8 ? "entry group" : "entry block");
            return n;
          }
        }
      }
    }
    entries += h[2];
    e += size;
  }
  return n;
}

void MtkImFile::InitFSData() {
  dbgprintf("BBMgr_MTK_WCT_V310::InitFSData() Start\n");
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  if (m_fsImageCnt == 0) {
    api->ErrorRaise(553, __LINE__, m_file, "There is no need to make FS.\n");
    return;
  }
  u32 disks = 0, entries = 0;
  for (u32 f = m_codeImageCnt; f < m_images; ++f) disks += WalkDisks(f, 0, entries, false);
  m_diskTable.Free();
  m_entries.Free();
  m_disks = 0;
  if (m_diskTable.Take(api, disks == 0 ? 1 : disks, 0) == nullptr ||
      m_entries.Take(api, entries == 0 ? 1 : entries, 0) == nullptr)
    return Oom();
  u32 at = 0, done = 0;
  for (u32 f = m_codeImageCnt; f < m_images; ++f) done += WalkDisks(f, done, at, true);
  m_disks = done;
  // Per socket, each disk's table in whole pages.
  const u64 page_main = m_scheme.m_mainarea_sz_bytes, page = m_scheme.m_page_sz_bytes;
  u64 bytes = 0;
  for (u32 d = 0; d < m_disks; ++d) {
    m_diskTable[d].table_at = (u32)bytes;
    bytes += (m_diskTable[d].h[7] + page_main - 1) / page_main * page;
  }
  if (bytes > 0xFFFFFFFFull) return Oom();
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    m_tableBuf[s].Free();
    if (m_tableBuf[s].Take(api, bytes == 0 ? 1 : (u32)bytes, 0xFF) == nullptr) return Oom();
  }
}

void MtkImFile::JobSelect() {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  const char kDummy[] = "DummyBlk shouldn't be programmed!";
  for (u32 r = 0; r < m_regions + m_codeImageCnt; ++r) {
    const Entry& e = r < m_regions ? m_regionTable[r] : m_imageTable[r - m_regions];
    if (e.first == 0 && e.count > 0) {
      api->ErrorRaise(553, __LINE__, m_file, kDummy);
      return;
    }
    bbm::ProgramMapSet(api, m_scheme.m_dev_blocks, e.first, e.count, true);
  }
  // Each disk from its own first block past its header blocks.
  for (u32 d = 0; d < m_disks; ++d) {
    const Disk& k = m_diskTable[d];
    const u64 from = (u64)k.first + k.h[0];
    const u64 end = from + TableBlocks(k) + k.h[3];
    if (from == 0 && end > 0) {
      api->ErrorRaise(553, __LINE__, m_file, kDummy);
      return;
    }
    bbm::ProgramMapSet(api, m_scheme.m_dev_blocks, (u32)from, (u32)(end - from), true);
  }
  api->BlockFlagSet(BLOCK_MAP_PROGRAM, 0, true);  // the re-mark block
  api->BlockFlagsApply();
}
