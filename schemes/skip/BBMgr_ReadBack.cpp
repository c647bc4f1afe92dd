// BBMgr_ReadBack: the read window, its page pointers and the mark table.
//
// D device blocks, I image blocks. Not moving: image block b is chip block b
// and only [from, from + total) delivers data. Moving: image block i is chip
// block from + i for i < total. Out-of-range settings are clamped, not
// refused:
//   from   moving: below D, else 0;  not moving: below min(D, I), else 0
//   total  moving: the setting when it is nonzero, at most I and ends within
//                  the device, else D - from; then at most I
//          not moving: the setting when it is nonzero and ends within
//                  min(D, I), else min(D, I) - from; absent: min(D, I)
#include "schemes/skip/BBMgr_ReadBack.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = skipfamily::kReadBackFile;
const char* const kReadBadName = "BBM RB: Read Bad Blocks";
const char* const kMoveName = "BBM RB: Move Read Blocks";
const char* const kFromName = "BBM RB: Read Chip Blocks From";
const char* const kTotalName = "BBM RB: Total Read Blocks";
const char* const kStyleName = "BBM RB: BB Mark Style";
const char* const kLocationName = "BBM RB: BB Mark Location";

// The table holds spare words + 1 codes; the host block has room for nine
// more, which also carry the end code.
const u32 kTableSlack = 9;

}  // namespace

BadBlockMgr* BBMgr_ReadBack::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_ReadBack>(p);
}

BBMgr_ReadBack::~BBMgr_ReadBack() {
  dbgprintf("BBMgr_ReadBack: dtor\n");
  m_bbmark_tbl_p.Free();
}

void BBMgr_ReadBack::Initialize() {
  LogPost("BBMgr_ReadBack::Initialize()\n");
  LogPost("\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
  LogPost("This BBM can only be used for 'Load Master' or 'Read Job'\n");
  LogPost("If you machine get dead while read or verify, Please ask Tarnwell Algo Engineer\n");
  LogPost("wether the algo had handled the NULL return of data_p of PageDataGet() and "
          "PageDataGetRead() properly\n");
  LogPost("\nAnd, it's prefered to close the 'partial download' feature\n");
  LogPost("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n");

  BadBlockMgr::Initialize();
  ReadSettings();

  LogPost("\nAccording the default settings and/or the special feature settings, \n");
  LogPost("This BBM will work as below information: \n");
  if (m_read_bad) {
    LogPost("As enabled to read the bad block, Please pay attention to the below settings:\n");
    LogPost("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware "
            "ECC';\n");
    LogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
  }
  const int first = (int)m_from, last = (int)(m_from + m_total - 1);
  char line[160] = "";
  TextAppend(line, sizeof line,
             "Only blocks #%dth ~ #%dth of the chip will be read and other location of the "
             "image file is meaningless\n",
             first, last);
  LogPost(line);
  line[0] = '\0';
  if (m_move)
    TextAppend(line, sizeof line,
               "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the "
               "image file.\n",
               first, last, (int)(m_total - 1));
  else
    TextAppend(line, sizeof line,
               "#%dth ~ #%dth blocks of the chip will located at the same location of the image "
               "file.\n",
               first, last);
  LogPost(line);
  LogPost("\nPlease Note that this BBM may automatically adjust some parameters if you settings "
          "had been over range!\n");
}

void BBMgr_ReadBack::ReadSettings() {
  const u32 d = m_dev_blocks, img = m_img_blocks, span = Span();
  u32 v = 0;

  m_read_bad = m_flashapi_p->SpecialFeatureGet(kReadBadName, &v) && v != 0;
  v = 0;
  m_move = m_flashapi_p->SpecialFeatureGet(kMoveName, &v) && v != 0;

  m_from = 0;
  v = 0;
  if (m_flashapi_p->SpecialFeatureGet(kFromName, &v)) m_from = v < (m_move ? d : span) ? v : 0;

  // Sums in 64 bits: a huge count must not wrap into an accepted one.
  v = 0;
  const bool has_total = m_flashapi_p->SpecialFeatureGet(kTotalName, &v);
  if (m_move) {
    // Without a count the window also ends at the device's end.
    m_total = has_total && v != 0 && v <= img && (u64)v + m_from <= d ? v : d - m_from;
    if (m_total > img) m_total = img;
  } else if (has_total) {
    m_total = v != 0 && (u64)v + m_from <= span ? v : span - m_from;
  } else {
    m_total = span;
  }

  v = 0;
  if (m_flashapi_p->SpecialFeatureGet(kStyleName, &v) && v != 0) {
    MarkTableBuild(v);
  } else {
    m_default_mark = true;
  }
}

void BBMgr_ReadBack::MarkTableBuild(u32 style) {
  u32 n = 0;
  if (!m_flashapi_p->SpecialFeatureGet(kLocationName, &n)) {
    Raise(553, __LINE__, kFile, "'BBM RB: BB Mark Location' missed");
    return;
  }
  if (n >= m_spare_sz_words) {
    Raise(553, __LINE__, kFile, "'BBM RB: BB Mark Location' has bad value");
    return;
  }
  const u32 entries = m_spare_sz_words + 1;
  // A later Initialize rewrites the table it made the first time.
  m_bbmark_tbl_p.Create(m_flashapi_p, entries + kTableSlack, __LINE__, kFile);
  if (m_bbmark_tbl_p.get() == nullptr) return;
  for (u32 i = 0; i < entries + kTableSlack; ++i)
    m_bbmark_tbl_p[i] = i < n ? (u16)skipfamily::BBMARK_CODE_SKIP
                              : i == n ? (u16)style : (u16)skipfamily::BBMARK_CODE_END;
  m_default_mark = false;

  char line[96] = "";
  TextAppend(line, sizeof line, "BB mark located at #%dth of spare area, style is 0x%X\n", (int)n,
             (unsigned)style);
  LogPost(line);
}

void BBMgr_ReadBack::BlockNumTranslate(u32 logical, u32 phys[4]) {
  const u32 chip = ChipBlock(logical);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = chip;
    if (m_read_bad) continue;
    for (u32 i = 0; i < m_num_listed[s]; ++i)
      if (m_bad_list_p[s][i].blk == chip) {
        dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", (int)s, (int)logical);
        break;
      }
  }
}

u32 BBMgr_ReadBack::NumBlocksProgGet() { return m_move ? m_total : Span(); }

u32 BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_ReadBack::ListedOn(u32 b) const {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    for (u32 i = 0; i < m_num_listed[s]; ++i)
      if (m_bad_list_p[s][i].blk == b) return (int)s;
  return -1;
}

void BBMgr_ReadBack::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  dst = nullptr;
  u8* p = WindowPage(blk, page, impi, kFile);
  if (p == nullptr) return;

  if (m_move) {
    if (blk >= m_total) {
      if (page == 0) dbgprintf("PageDataGetRead Block #%d over range B\n", (int)blk);
      return;
    }
  } else if (blk < m_from || (u64)blk >= (u64)m_from + m_total) {
    if (page == 0) dbgprintf("PageDataGetRead Block #%d over range A\n", (int)blk);
    return;
  }

  if (!m_read_bad) {
    const u32 chip = ChipBlock(blk);
    const int s = ListedOn(chip);
    if (s >= 0) {
      if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", s, (int)chip);
      return;
    }
  }
  dst = p;
}

void BBMgr_ReadBack::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                 ImagePageInfo& impi) {
  mode = DATA_MODE_SAME_FOR_ALL;
  u8* p = nullptr;
  BBMgr_ReadBack::PageDataGetRead(blk, page, p, impi);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = p;
}

int BBMgr_ReadBack::BadBlocksReadNotify() { return 0; }
