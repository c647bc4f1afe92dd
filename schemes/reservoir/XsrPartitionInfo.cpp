// The XSR partition list and the EPIA record: reading the settings and
// writing the two pages.
#include "schemes/reservoir/XsrPartitionInfo.h"

#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace reservoir {

namespace {

const char* const kPartCount = "NumOfPartEntry";
const char* const kStartSize = "Partition Table Format start size";
const char* const kEpiaId = "EPIAID";
const char* const kEpiaSize = "EPIASize";
const char* const kEpiaTexts[2] = {"EPIAInf1", "EPIAInf2"};

// The setting names of each entry, in reading order.
const char* const kEntryNames[XSR_PART_MAX][XSR_PART_FIELDS] = {
    {"Partition 1 ID", "Partition 1 Attribute", "Partition 1 Start", "Partition 1 Length"},
    {"Partition 2 ID", "Partition 2 Attribute", "Partition 2 Start", "Partition 2 Length"},
    {"Partition 3 ID", "Partition 3 Attribute", "Partition 3 Start", "Partition 3 Length"},
    {"Partition 4 ID", "Partition 4 Attribute", "Partition 4 Start", "Partition 4 Length"},
    {"Partition 5 ID", "Partition 5 Attribute", "Partition 5 Start", "Partition 5 Length"},
    {"Partition 6 ID", "Partition 6 Attribute", "Partition 6 Start", "Partition 6 Length"},
    {"Partition 7 ID", "Partition 7 Attribute", "Partition 7 Start", "Partition 7 Length"},
    {"Partition 8 ID", "Partition 8 Attribute", "Partition 8 Start", "Partition 8 Length"},
    {"Partition 9 ID", "Partition 9 Attribute", "Partition 9 Start", "Partition 9 Length"},
    {"Partition 10 ID", "Partition 10 Attribute", "Partition 10 Start", "Partition 10 Length"},
    {"Partition 11 ID", "Partition 11 Attribute", "Partition 11 Start", "Partition 11 Length"},
    {"Partition 12 ID", "Partition 12 Attribute", "Partition 12 Start", "Partition 12 Length"},
    {"Partition 13 ID", "Partition 13 Attribute", "Partition 13 Start", "Partition 13 Length"},
    {"Partition 14 ID", "Partition 14 Attribute", "Partition 14 Start", "Partition 14 Length"},
    {"Partition 15 ID", "Partition 15 Attribute", "Partition 15 Start", "Partition 15 Length"},
    {"Partition 16 ID", "Partition 16 Attribute", "Partition 16 Start", "Partition 16 Length"},
    {"Partition 17 ID", "Partition 17 Attribute", "Partition 17 Start", "Partition 17 Length"},
    {"Partition 18 ID", "Partition 18 Attribute", "Partition 18 Start", "Partition 18 Length"},
    {"Partition 19 ID", "Partition 19 Attribute", "Partition 19 Start", "Partition 19 Length"},
    {"Partition 20 ID", "Partition 20 Attribute", "Partition 20 Start", "Partition 20 Length"},
    {"Partition 21 ID", "Partition 21 Attribute", "Partition 21 Start", "Partition 21 Length"},
    {"Partition 22 ID", "Partition 22 Attribute", "Partition 22 Start", "Partition 22 Length"},
    {"Partition 23 ID", "Partition 23 Attribute", "Partition 23 Start", "Partition 23 Length"},
    {"Partition 24 ID", "Partition 24 Attribute", "Partition 24 Start", "Partition 24 Length"},
    {"Partition 25 ID", "Partition 25 Attribute", "Partition 25 Start", "Partition 25 Length"},
    {"Partition 26 ID", "Partition 26 Attribute", "Partition 26 Start", "Partition 26 Length"},
    {"Partition 27 ID", "Partition 27 Attribute", "Partition 27 Start", "Partition 27 Length"},
    {"Partition 28 ID", "Partition 28 Attribute", "Partition 28 Start", "Partition 28 Length"},
    {"Partition 29 ID", "Partition 29 Attribute", "Partition 29 Start", "Partition 29 Length"},
    {"Partition 30 ID", "Partition 30 Attribute", "Partition 30 Start", "Partition 30 Length"},
    {"Partition 31 ID", "Partition 31 Attribute", "Partition 31 Start", "Partition 31 Length"},
};

const u8 kPartSignature[8] = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'};
const u32 kPartVersion = 0x00011000u;

void Raise(BadBlockMgr& mgr, u32 code, u16 line, const char* file, const char* text) {
  if (mgr.m_flashapi_p != nullptr)
    mgr.m_flashapi_p->ErrorRaise(code, line, file, text);
  else
    ExcErrorMsg(code, line, file, text);
}

void Post(BadBlockMgr& mgr, const char* text) {
  if (mgr.m_flashapi_p != nullptr) mgr.m_flashapi_p->EventLogPost(text);
}

}  // namespace

void XsrPartitionList::TableBuild() {
  if (m_part_table_p == nullptr) return;
  const u32 n = m_partition_num < XSR_PART_MAX ? m_partition_num : (u32)XSR_PART_MAX;
  for (u32 i = 0; i < n; ++i) {
    u32* rec = m_part_table_p + i * XSR_PART_FIELDS;
    rec[0] = m_part_id[i];
    rec[1] = m_part_attr[i];
    rec[2] = m_part_start[i];
    rec[3] = m_part_length[i];
  }
}

EpiaRecord::EpiaRecord() { memset(m_info, 0xFF, sizeof m_info); }

void PartitionListRead(BadBlockMgr& mgr, XsrPartitionList& list, const char* file) {
  mgr.SFValueGetPrivate(kPartCount, &list.m_partition_num, __LINE__, file);
  // The arrays and the page hold 31 entries.
  if (list.m_partition_num > XSR_PART_MAX) {
    list.m_partition_num = 0;
    Raise(mgr, 553, __LINE__, file, "Parameter out of range: NumOfPartEntry");
    return;
  }
  u32* const fields[XSR_PART_FIELDS] = {list.m_part_id, list.m_part_attr, list.m_part_start,
                                        list.m_part_length};
  for (u32 i = 0; i < list.m_partition_num; ++i)
    for (u32 f = 0; f < XSR_PART_FIELDS; ++f)
      mgr.SFValueGetPrivate(kEntryNames[i][f], &fields[f][i], __LINE__, file);
}

u32 PartitionListReadOpen(BadBlockMgr& mgr, XsrPartitionList& list) {
  u32* const fields[XSR_PART_FIELDS] = {list.m_part_id, list.m_part_attr, list.m_part_start,
                                        list.m_part_length};
  u32 n = 0;
  for (; n < XSR_PART_MAX; ++n) {
    u32 values[XSR_PART_FIELDS] = {};
    bool complete = true;
    for (u32 f = 0; f < XSR_PART_FIELDS && complete; ++f)
      complete = mgr.m_flashapi_p->SpecialFeatureGet(kEntryNames[n][f], &values[f]);
    if (!complete) break;
    for (u32 f = 0; f < XSR_PART_FIELDS; ++f) fields[f][n] = values[f];
    dbgprintf(
        "m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
        "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
        (int)n, (unsigned)values[0], (unsigned)values[1], (unsigned)values[2],
        (unsigned)values[3]);
  }
  if (n < XSR_PART_MAX) {
    char line[160];
    snprintf(line, sizeof line, "Partition info number is %d \n", (int)n);
    Post(mgr, line);
    // An empty list has no entry to show.
    if (n > 0) {
      const u32 i = n - 1;
      snprintf(line, sizeof line,
               "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, "
               "\n",
               (int)n, (unsigned)list.m_part_id[i], (unsigned)list.m_part_attr[i],
               (unsigned)list.m_part_start[i], (unsigned)list.m_part_length[i]);
      Post(mgr, line);
    }
  }
  return n;
}

u32 PartitionCountByStarts(const XsrPartitionList& list, u32 read) {
  if (read > XSR_PART_MAX) read = XSR_PART_MAX;
  u32 count = 1;
  for (u32 i = 0; i < read; ++i)
    if (list.m_part_start[i] != 0) ++count;
  // With no partition at block 0 the rule counts one entry too many: the
  // page then keeps to the entries that were read.
  return count < read ? count : read;
}

void TableBuildScaled(BadBlockMgr& mgr, XsrPartitionList& list, const char* file) {
  if (list.m_part_table_p == nullptr) return;
  const u32 n = list.m_partition_num < XSR_PART_MAX ? list.m_partition_num : (u32)XSR_PART_MAX;
  const u64 block_bytes = (u64)mgr.m_pages_per_blk * mgr.m_page_size * mgr.m_dev_word_size;
  list.TableBuild();
  for (u32 i = 0; i < n; ++i) {
    u32 in_bytes = 0;
    mgr.SFValueGetPrivate(kStartSize, &in_bytes, __LINE__, file);
    if (in_bytes == 0 || block_bytes == 0) continue;
    u32* rec = list.m_part_table_p + i * XSR_PART_FIELDS;
    rec[2] = (u32)(rec[2] / block_bytes);
    rec[3] = (u32)(rec[3] / block_bytes);
  }
}

void EpiaRead(BadBlockMgr& mgr, EpiaRecord& epia, const char* file) {
  mgr.SFValueGetPrivate(kEpiaId, &epia.m_epia_id, __LINE__, file);
  mgr.SFValueGetPrivate(kEpiaSize, &epia.m_epia_size, __LINE__, file);
  memset(epia.m_info, 0xFF, sizeof epia.m_info);
  for (u32 t = 0; t < 2; ++t) {
    const char* text = nullptr;
    if (!mgr.m_flashapi_p->SpecialFeatureTextGet(kEpiaTexts[t], &text) || text == nullptr)
      continue;
    // Up to the text's end: the bytes past a short text stay 0xFF.
    size_t n = 0;
    while (n < EPIA_TEXT_BYTES && text[n] != '\0') ++n;
    memcpy(epia.m_info + t * EPIA_TEXT_BYTES, text, n);
    mgr.m_flashapi_p->MemFree(const_cast<char*>(text));
  }
}

void XsrPartitionPageWrite(u8* main, u32 main_bytes, const XsrPartitionList& list, u8 fill) {
  u8 page[XSR_PART_PAGE_BYTES];
  memset(page, fill, sizeof page);
  memcpy(page, kPartSignature, sizeof kPartSignature);
  st_le32(page + 8, kPartVersion);
  const u32 n = list.m_partition_num < XSR_PART_MAX ? list.m_partition_num : (u32)XSR_PART_MAX;
  st_le32(page + 12, list.m_partition_num);
  for (u32 i = 0; i < n && list.m_part_table_p != nullptr; ++i)
    for (u32 f = 0; f < XSR_PART_FIELDS; ++f)
      st_le32(page + 16 + 16 * i + 4 * f, list.m_part_table_p[i * XSR_PART_FIELDS + f]);
  memset(main, fill, main_bytes);
  memcpy(main, page, main_bytes < sizeof page ? main_bytes : sizeof page);
}

void EpiaPageWrite(u8* main, u32 main_bytes, const EpiaRecord& epia, u8 fill) {
  u8 page[XSR_PART_PAGE_BYTES];
  memset(page, fill, sizeof page);
  st_le32(page + 0, epia.m_epia_id);
  st_le32(page + 4, epia.m_epia_size);
  memcpy(page + 8, epia.m_info, 2 * EPIA_TEXT_BYTES);
  memset(main, fill, main_bytes);
  memcpy(main, page, main_bytes < sizeof page ? main_bytes : sizeof page);
}

}  // namespace reservoir
