// BadBlockMgr: construction, the bad-block lists, the summary lines, the
// default page data and skip translation, and the helpers shared by schemes.
#include "bbm/BadBlockMgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/SchemeSupport.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = "BadBlockMgr";

// Longest event-log line the summary and MgrLogMsg post.
const int kLogLineMax = 85;

const char* SpareAreaWord(u32 v) {
  switch (v) {
    case BadBlockMgr::SPARE_AREA_UNUSED: return "unused";
    case BadBlockMgr::SPARE_AREA_ENABLED: return "enabled";
    case BadBlockMgr::SPARE_AREA_ECC: return "ecc";
    case BadBlockMgr::SPARE_AREA_ECC_LINUX: return "ecc linux";
    case BadBlockMgr::SPARE_AREA_UPDATE_ECC_FIELD: return "update ecc field";
    case BadBlockMgr::SPARE_AREA_ECC_IMX31: return "ecc imx31";
    default: return "unkonw option";
  }
}

// Decimal text to a number; stops at the first non-digit, saturates.
u64 ParseDecimal(const char* s) {
  u64 v = 0;
  if (s == nullptr) return 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    u64 d = (u64)(*s - '0');
    if (v > (~(u64)0 - d) / 10) return ~(u64)0;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start =
    "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size =
    "Required good block area: Number of blocks";
const char* const BadBlockMgr::m_err_query_scheme = "Error querying BadBlocking Scheme";
const char* const BadBlockMgr::m_err_construct_scheme = "Error constructing BadBlocking Scheme";

BadBlockMgr::BadBlockMgr(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                         u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                         u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                         u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : m_dev_blocks(dev_blocks),
      m_img_blocks(img_blocks),
      m_die_avail_start(die_avail_start),
      m_die_data_start(die_data_start),
      m_dev_avail_size(dev_avail_size),
      m_die_avail_end(die_avail_end),
      m_die_data_end(die_data_end),
      m_pages_per_blk(pages_per_blk),
      m_page_size(mainarea_sz),
      m_mainarea_sz_words(mainarea_sz),
      m_spare_sz_words(spare_sz),
      m_page_sz_words(mainarea_sz + spare_sz),
      m_mainarea_sz_bytes(mainarea_sz * dev_width / 8),
      m_spare_sz_bytes(spare_sz * dev_width / 8),
      m_pagebuf_sz_bytes((u32)(dev_width / 8) * (mainarea_sz + spare_sz)),
      m_page_sz_bytes((u32)(dev_width / 8) * (mainarea_sz + spare_sz)),
      m_dev_word_size(dev_width / 8),
      m_dev_width(dev_width),
      m_prog_spare(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_initialized(0),
      m_flashapi_p(flashapi_p),
      m_bad_list_p{nullptr, nullptr, nullptr, nullptr},
      m_bad_table_p(nullptr),
      m_num_listed{0, 0, 0, 0},
      m_num_found{0, 0, 0, 0},
      m_bbmark_offset(bbmark_offset) {}

BadBlockMgr::~BadBlockMgr() {
  dbgprintf("BadBlockMgr: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    delete[] m_bad_list_p[s];
    m_bad_list_p[s] = nullptr;
  }
  delete[] m_bad_table_p;
  m_bad_table_p = nullptr;
}

void BadBlockMgr::TextAppend(char* buf, size_t buf_len, const char* fmt, ...) {
  size_t used = strnlen(buf, buf_len);
  if (used + 1 >= buf_len) return;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf + used, buf_len - used, fmt, ap);
  va_end(ap);
}

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) noexcept {
  return LM_Phapi::AlignedBufGet((unsigned)size);
}

void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) noexcept {
  if (p != nullptr) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::operator delete(void* p) noexcept {
  if (p != nullptr) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::DeleteObj() {
  // The pool owns the memory: destroy, then hand the block back.
  this->~BadBlockMgr();
  LM_Phapi::AlignedBufFree(this);
}

void BadBlockMgr::Raise(u32 code, u16 line, const char* file, const char* text) {
  if (m_flashapi_p != nullptr)
    m_flashapi_p->ErrorRaise(code, line, file, text);
  else
    ExcErrorMsg(code, line, file, text);
}

void BadBlockMgr::LogPost(const char* text) {
  if (m_flashapi_p != nullptr) m_flashapi_p->EventLogPost(text);
}

u32 BadBlockMgr::ListCapacity() const {
  u32 n = m_blk_bad_max < m_dev_blocks ? m_blk_bad_max : m_dev_blocks;
  return n + 1;
}

void BadBlockMgr::Initialize() {
  u32 start = 0, size = 0;
  m_flashapi_p->SpecialFeatureGet(m_spec_func_needed_good_blk_start, &start);
  m_flashapi_p->SpecialFeatureGet(m_spec_func_needed_good_blk_size, &size);
  m_needed_good_blk_start = start;
  m_needed_good_blk_size = size;
  // In 64 bits: an area whose end wraps past 2^32 still lies beyond the device.
  if ((u64)start + size > m_dev_blocks) {
    Raise(553, __LINE__, kFile, "NeededGoodBlock area exceeds device size.");
    return;
  }

  m_prog_spare = 1;

  u32 spare = 0;
  if (m_flashapi_p->SpecialFeatureGet(m_spec_func_spare_area_type, &spare)) {
    char line[64] = "";
    TextAppend(line, sizeof line, "Spare Area settings = %s", SpareAreaWord(spare));
    LogPost(line);
    dbgprintf("Please note spare area will normally programmed even set as DISABLED unless "
              "BBM has other handling\n");
  }
  dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

  u32 cap = ListCapacity();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    delete[] m_bad_list_p[s];
    m_bad_list_p[s] = new BB_LIST_ENTRY[cap]();
    m_num_listed[s] = 0;
    m_num_found[s] = 0;
  }
  delete[] m_bad_table_p;
  m_bad_table_p = new u32[cap]();

  m_initialized = 1;
  if (!LM_Phapi::m_initialized) theLM_Phapi.LMRegisterAPI(m_flashapi_p);
  LM_Phapi::RegisterAPI(this);
}

u32 BadBlockMgr::NumWordsProgPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return m_page_size + (m_prog_spare ? m_spare_sz_words : 0);
}

u32 BadBlockMgr::NumWordsReadPerPageGet(u32 blk, u32 page) {
  return NumWordsProgPerPageGet(blk, page);
}

void BadBlockMgr::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                              ImagePageInfo& impi) {
  mode = DATA_MODE_SAME_FOR_ALL;
  u64 offset = ((u64)blk * m_pages_per_blk + page) * m_page_sz_bytes;
  u64 img_end = (u64)m_img_blocks * m_pages_per_blk * m_page_sz_bytes;
  // The block and page tests are "greater than" on purpose: callers rely on
  // a page equal to m_pages_per_blk passing them; the window test still holds.
  if (offset >= img_end || (blk > NumBlocksProgGet() && blk > NumBlocksReadGet()) ||
      page > m_pages_per_blk) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  u8* p = WindowPage(blk, page, impi, kFile);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = p;
}

u8* BadBlockMgr::WindowPage(u32 blk, u32 page, ImagePageInfo& impi, const char* file) {
  const u64 offset = ((u64)blk * m_pages_per_blk + page) * m_page_sz_bytes;
  u64 win_off = impi.beg_offset64;
  if (win_off == ~(u64)0) win_off = ((u64)impi.beg_offset_hi << 32) | impi.beg_offset_lo;
  // The page must lie wholly inside [beg_data_p, end_data_p].
  u64 win_len = 0;
  if (impi.beg_data_p != nullptr && impi.end_data_p >= impi.beg_data_p)
    win_len = (u64)(impi.end_data_p - impi.beg_data_p) + 1;
  if (offset < win_off || offset - win_off + m_page_sz_bytes > win_len) {
    Raise(40, __LINE__, file, nullptr);
    return nullptr;
  }
  return impi.beg_data_p + (size_t)(offset - win_off);
}

void BadBlockMgr::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  DATA_MODE_E mode;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  dst = data[0];
}

int BadBlockMgr::ReportBadBlock(u16 socket_mask, u32 blk) {
  if (!m_initialized) {
    Raise(32, __LINE__, kFile, "not intialized");
    return 0;
  }
  ListBadBlock(socket_mask, blk);
  return 0;
}

void BadBlockMgr::ListBadBlock(u16 socket_mask, u32 blk) {
  u32 cap = ListCapacity();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(socket_mask & (1u << s))) continue;
    if (m_num_listed[s] < cap) {
      m_bad_list_p[s][m_num_listed[s]].blk = blk;
      m_num_listed[s]++;
    }
    m_num_found[s]++;
  }
}

int BadBlockMgr::ReportBackBadBlock(u8* /*info*/) { return 0; }

void BadBlockMgr::NewDevicesNotify() {
  if (!m_initialized) {
    Raise(32, __LINE__, kFile, "not intialized");
    return;
  }
  u32 cap = ListCapacity();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    memset(m_bad_list_p[s], 0, cap * sizeof(BB_LIST_ENTRY));
    m_num_listed[s] = 0;
    m_num_found[s] = 0;
  }
}

int BadBlockMgr::BadBlocksReadNotify() { return BadBlocksCheck(true); }

int BadBlockMgr::BadBlocksCheck(bool block0_check) {
  int result = 0;
  u64 good_end = (u64)m_needed_good_blk_start + m_needed_good_blk_size;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    char text[80] = "";
    u32 shown = SocketNumChange(s + 1);
    if (m_num_listed[s] > m_blk_bad_max) {
      TextAppend(text, sizeof text, "To many bad blocks on Skt%d, need:%d blocks", (int)shown,
             (int)(m_num_listed[s] + 1));
      m_num_listed[s] = m_blk_bad_max;
    } else {
      for (u32 i = 0; i < m_num_listed[s]; ++i) {
        u32 b = m_bad_list_p[s][i].blk;
        if (b == 0 && !block0_check) continue;
        if (b == 0) {
          TextAppend(text, sizeof text, "Block 0 is bad on Skt%d", (int)shown);
          break;
        }
        if (b >= m_needed_good_blk_start && b < good_end) {
          TextAppend(text, sizeof text, "Bad block in Required good block area on Skt%d",
                 (int)shown);
          break;
        }
      }
    }
    if (text[0] != '\0') {
      LogPost(text);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
    }
  }
  return result;
}

void BadBlockMgr::NewImageDataNotify() {}

void BadBlockMgr::PostBadBlockInfo() {
  u32 most = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_num_listed[s] > most) most = m_num_listed[s];
  int buf_len = (int)(60 + 8 * most);
  char* line = new char[buf_len];
  u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    line[0] = '\0';
    TextAppend(line, buf_len, "Skt%d bad blocks= ", (int)SocketNumChange(s + 1));
    if (active & (1u << s)) {
      TextAppend(line, buf_len, "<%2d>", (int)m_num_found[s]);
      if (m_num_found[s] > m_num_listed[s])
        TextAppend(line, buf_len, " found(only %2d listed)", (int)m_num_listed[s]);
    } else {
      TextAppend(line, buf_len, "<disabled> ");
    }
    for (u32 i = 0; i < m_num_listed[s]; ++i) {
      if (strlen(line) + 6 >= (size_t)buf_len) {
        delete[] line;
        Raise(32, __LINE__, kFile, "assert failed: strlen(msg)+6 < buf_len");
        return;
      }
      TextAppend(line, buf_len, " %d,", (int)m_bad_list_p[s][i].blk);
    }
    if (buf_len > kLogLineMax)
      MgrLogMsg(line, buf_len);
    else
      LogPost(line);
  }
  delete[] line;
}

void BadBlockMgr::MgrLogMsg(char* text, int buf_len) {
  if (text == nullptr) return;
  size_t len = buf_len > 0 ? strnlen(text, (size_t)buf_len) : 0;
  if (buf_len <= 0 || len == 0 || len <= (size_t)kLogLineMax) {
    LogPost(text);
    return;
  }
  char piece[kLogLineMax + 1];
  size_t pos = 0;
  while (len - pos > (size_t)kLogLineMax) {
    // Cut after the last comma among the next 85 characters; without one,
    // cut at 85 characters.
    size_t cut = kLogLineMax;
    for (size_t k = kLogLineMax - 1; k >= 1; --k) {
      if (text[pos + k] == ',') {
        cut = k + 1;
        break;
      }
    }
    memcpy(piece, text + pos, cut);
    piece[cut] = '\0';
    LogPost(piece);
    pos += cut;
  }
  memcpy(piece, text + pos, len - pos);
  piece[len - pos] = '\0';
  LogPost(piece);
}

int BadBlockMgr::GetBlocksToMarkBad(int* /*counts*/, u32** /*lists*/, u8* /*page*/,
                                    int* /*pages*/) {
  return 2;
}

void BadBlockMgr::CleanUpGetBlocksToMarkBad(int* /*counts*/, u32** /*lists*/) {}

int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }

int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }

int BadBlockMgr::GetPIValue(u32* /*value*/, u32 /*idx*/) { return 0; }

u32 BadBlockMgr::SkipCount() const {
  u32 usable = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

void BadBlockMgr::BlockNumTranslate_Skip(u32 logical, u32 phys[4], u32 start) {
  SkipWalk(logical, phys, start, theLM_Phapi.ActiveDUTMaskGet(), kFile);
}

void BadBlockMgr::SkipWalk(u32 logical, u32 phys[4], u32 start, u16 check_mask, const char* file) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    // 64-bit walk: a block near 2^32 cannot wrap back into the device.
    u64 cur = logical, lo = start;
    for (;;) {
      u32 k = 0;
      for (u32 i = 0; i < m_num_listed[s]; ++i) {
        u32 b = m_bad_list_p[s][i].blk;
        if (b >= lo && b <= cur) ++k;
      }
      if (k == 0) break;
      lo = cur + 1;
      cur += k;
    }
    if (cur >= m_dev_blocks && (check_mask & (1u << s))) {
      Raise(40, __LINE__, file, nullptr);
      return;
    }
    phys[s] = (u32)cur;
  }
}

void BadBlockMgr::BBMgr_SwapEndian(u8* src, u32 n, u8* dst, u8 width) {
  if (src == nullptr) {
    Raise(553, __LINE__, kFile, "wrong parameters 1\n");
    return;
  }
  if (dst == nullptr) dst = src;
  if (width == 0) width = (u8)(m_dev_word_size * 8);
  if (n == 0) n = m_page_sz_bytes;
  switch (width) {
    case 8:
      if (dst != src) memmove(dst, src, n);
      return;
    case 16:
      if (n % 2) break;
      for (u32 i = 0; i < n; i += 2) {
        u8 a = src[i], b = src[i + 1];
        dst[i] = b;
        dst[i + 1] = a;
      }
      return;
    case 32:
      if (n % 4) break;
      for (u32 i = 0; i < n; i += 4) {
        u8 a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
        dst[i] = d;
        dst[i + 1] = c;
        dst[i + 2] = b;
        dst[i + 3] = a;
      }
      return;
    default:
      Raise(553, __LINE__, kFile, "wrong parameters 2\n");
      return;
  }
  Raise(553, __LINE__, kFile, "wrong parameters A\n");
}

void BadBlockMgr::BBTable_Flexmemcpy(u8* dst, u8* src, u32 n, u8 width) {
  if (width == 0) width = (u8)(m_dev_word_size * 8);
  if (n == 0) n = m_page_size + m_spare_sz_words;
  // src holds the table walk's 16-bit values, one per bus word.
  if (!bbm::BusWordsToBytes(dst, src, n, width))
    Raise(553, __LINE__, kFile, "BBTable_Flexmemcpy Error\n");
}

void BadBlockMgr::UserDataSizeCheck(u32 max_bytes) {
  u64 image = ParseDecimal(m_flashapi_p->SystemStringGet(SYSTEM_STRING_IMAGE_SIZE));
  const char* msg = nullptr;
  u64 provided = 0, max = 0;
  u32 die_data = m_die_data_end - m_die_data_start;
  u32 die_avail = m_die_avail_end - m_die_avail_start;
  if (m_dev_avail_size == 0) {
    if (image > max_bytes) {
      msg = "User data image size exceeds maximum available size";
      provided = image;
      max = max_bytes;
    }
  } else if (image > m_dev_avail_size) {
    msg = "Whole user data image size exceeds whole maximum available size on the devic";
    provided = image;
    max = m_dev_avail_size;
  } else if (die_data > die_avail) {
    msg = "User data image size for the Die exceeds maximum available size on the Die";
    provided = die_data;
    max = die_avail;
  } else if (die_avail > max_bytes) {
    msg = "User data image size exceeds maximum available size on the Die for the "
          "requirement of the BadBlockScheme";
    provided = die_avail;
    max = max_bytes;
  }
  if (msg == nullptr) return;
  char text[192] = "";
  TextAppend(text, sizeof text, "%s (%llu bytes provided, %llu bytes max)", msg,
         (unsigned long long)provided, (unsigned long long)max);
  Raise(41, __LINE__, kFile, text);
}

void BadBlockMgr::SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file) {
  if (m_flashapi_p->SpecialFeatureGet(name, value)) return;
  char text[256] = "";
  TextAppend(text, sizeof text, "Missing parameter: %s", name);
  Raise(553, line, file, text);
}

u32 BadBlockMgr::GetBadBlockTable(u32 socket, u32** table) {
  if (table == nullptr) {
    Raise(32, __LINE__, kFile, "assert failed: pBBTable != NULL");
    return 0;
  }
  if (socket >= MAX_SOCKET_NUM) {
    Raise(32, __LINE__, kFile, "assert failed: nDUT < MAX_SOCKET_NUM");
    return 0;
  }
  if (m_bad_table_p == nullptr) {
    Raise(32, __LINE__, kFile, "not intialized");
    return 0;
  }
  u32 cap = ListCapacity();
  memset(m_bad_table_p, 0, cap * sizeof(u32));
  u32 n = m_num_listed[socket];
  for (u32 i = 0; i < n; ++i) m_bad_table_p[i] = m_bad_list_p[socket][i].blk;
  *table = m_bad_table_p;
  return n;
}
