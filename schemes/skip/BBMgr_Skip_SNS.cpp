// BBMgr_Skip_SNS: the ranges, and the re-encoding of the pages in them.
//
// A range is given in main-area bus words counted over consecutive pages
// (spare areas not counted): with W words per page and P pages per block,
// start S lies in block S / (W P), page (S mod W P) / W. The range then runs
// Z words further, to the page that holds word S + Z, both ends included, so
// a range of exactly one page from a page boundary covers that page and the
// next one. A start of 0xFFFFFFFF, or a size above one page, disables it.
//
// A 2048 + 64 byte page is two units:
//   bytes    0..1023 data 0   1024..1055 spare 0 (9 x FF, 21 parity, 2 x FF)
//   bytes 1056..2079 data 1   2080..2111 spare 1
#include "schemes/skip/BBMgr_Skip_SNS.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ecc/bch.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = skipfamily::kSkipSnsFile;
const char* const kAllocFailed = "Allocation of SNS buffers Failed.";
const u32 kDisabled = 0xFFFFFFFFu;

// The range settings, "SNS Partition 1 Start" .. "SNS Partition 8 Size".
const char* const kStartNames[BBMgr_Skip_SNS::NUM_RANGES] = {
    "SNS Partition 1 Start", "SNS Partition 2 Start", "SNS Partition 3 Start",
    "SNS Partition 4 Start", "SNS Partition 5 Start", "SNS Partition 6 Start",
    "SNS Partition 7 Start", "SNS Partition 8 Start"};
const char* const kSizeNames[BBMgr_Skip_SNS::NUM_RANGES] = {
    "SNS Partition 1 Size", "SNS Partition 2 Size", "SNS Partition 3 Size",
    "SNS Partition 4 Size", "SNS Partition 5 Size", "SNS Partition 6 Size",
    "SNS Partition 7 Size", "SNS Partition 8 Size"};

// The work arrays hold one int of four bytes per bit.
static_assert(sizeof(int) == 4, "the work arrays are 33056 and 672 bytes");

// An array of count ints created in host memory, every bit set (the 0xFF
// fill); null when the host refused (it raises first).
int* IntArrayAlloc(bbm::HostBlock& mem, FlashProgAPI* api, u32 count, u16 line) {
  void* raw = mem.Alloc(api, count * (u32)sizeof(int), kAllocFailed, line, kFile, 0xFF);
  if (raw == nullptr) return nullptr;
  int* p = ::new (raw) int[count];
  std::fill_n(p, count, -1);
  return p;
}

}  // namespace

BadBlockMgr* BBMgr_Skip_SNS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_SNS>(p);
}

BBMgr_Skip_SNS::~BBMgr_Skip_SNS() {
  dbgprintf("BBMgr_Skip: dtor\n");
  m_bch_msg_bits_p = m_bch_par_bits_p = nullptr;
  m_work_page_p = m_blank_page_p = nullptr;
  m_msg_bits_mem.Free();
  m_par_bits_mem.Free();
  m_work_page_mem.Free();
  m_blank_page_mem.Free();
}

void BBMgr_Skip_SNS::Initialize() {
  BadBlockMgr::Initialize();

  // The re-encoding writes whole 1056-byte units over the page buffer: a
  // main area of k kilobytes needs exactly 32 k spare bytes.
  const u32 units = m_mainarea_sz_bytes / UNIT_DATA_BYTES;
  if (units == 0 || m_mainarea_sz_bytes % UNIT_DATA_BYTES != 0 ||
      m_spare_sz_bytes != units * UNIT_SPARE_BYTES) {
    Raise(552, __LINE__, kFile, "SNS needs 1024-byte units with 32 spare bytes each");
    return;
  }

  const u64 w = m_page_size;                // main-area bus words per page
  const u64 wp = w * m_pages_per_blk;       // main-area bus words per block
  const u64 pages = m_pages_per_blk;
  for (int i = 0; i < NUM_RANGES; ++i) {
    u32 s = 0, z = 0;
    SFValueGetPrivate(kStartNames[i], &s, __LINE__, kFile);
    SFValueGetPrivate(kSizeNames[i], &z, __LINE__, kFile);
    SN_UPDATE_INFO& r = SnUpdateinfo[i];
    if (s == kDisabled || z > w || wp == 0) {
      r.StartBlock = r.EndBlock = r.StartPage = r.EndPage = kDisabled;
    } else {
      u64 start_block = s / wp;
      u64 start_page = (s - start_block * wp) / w;
      u64 end_block = start_block + z / wp;
      u64 end_page = start_page + (z - (z / wp) * wp) / w;
      while (end_page >= pages) {
        end_page -= pages;
        end_block += 1;
      }
      r.StartBlock = (u32)start_block;
      r.StartPage = (u32)start_page;
      r.EndBlock = (u32)end_block;
      r.EndPage = (u32)end_page;
    }
    dbgprintf("SnUpdateinfo[%d].StartBlock = %X\n", i, (unsigned)r.StartBlock);
    dbgprintf("SnUpdateinfo[%d].EndBlock = %X\n", i, (unsigned)r.EndBlock);
    dbgprintf("SnUpdateinfo[%d].StartPage = %X\n", i, (unsigned)r.StartPage);
    dbgprintf("SnUpdateinfo[%d].EndPage = %X\n", i, (unsigned)r.EndPage);
  }

  m_flashapi_p->BlockFlagsApply();

  if (m_bch_msg_bits_p == nullptr)
    m_bch_msg_bits_p = IntArrayAlloc(m_msg_bits_mem, m_flashapi_p, BCH_MSG_BITS, __LINE__);
  if (m_bch_par_bits_p == nullptr)
    m_bch_par_bits_p = IntArrayAlloc(m_par_bits_mem, m_flashapi_p, BCH_PAR_BITS, __LINE__);
  if (m_work_page_p == nullptr)
    m_work_page_p =
        m_work_page_mem.Alloc(m_flashapi_p, m_page_sz_bytes, kAllocFailed, __LINE__, kFile, 0xFF);
  if (m_blank_page_p == nullptr)
    m_blank_page_p =
        m_blank_page_mem.Alloc(m_flashapi_p, m_page_sz_bytes, kAllocFailed, __LINE__, kFile, 0xFF);
}

void BBMgr_Skip_SNS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                 ImagePageInfo& impi) {
  mode = DATA_MODE_SAME_FOR_ALL;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (data[0] == nullptr) return;

  for (int i = 0; i < NUM_RANGES; ++i) {
    const SN_UPDATE_INFO& r = SnUpdateinfo[i];
    if (r.StartBlock == kDisabled) continue;
    if (blk < r.StartBlock || blk > r.EndBlock) continue;
    if (blk == r.StartBlock && page < r.StartPage) continue;
    if (blk == r.EndBlock && page > r.EndPage) continue;

    // The first range the page belongs to decides.
    if (m_work_page_p == nullptr || m_blank_page_p == nullptr) {
      Raise(32, __LINE__, kFile, "not intialized");
      return;
    }
    if (memcmp(data[0], m_blank_page_p, m_page_sz_bytes) == 0) {
      if (r.StartBlock == r.EndBlock)
        dbgprintf("SN Data is blank : block = %d, page = %d\n", (int)blk, (int)page);
      return;
    }
    dbgprintf("update ECC : block = %d, page = %d\n", (int)blk, (int)page);
    memcpy(m_work_page_p, data[0], m_page_sz_bytes);
    SetSpareAreaValues(m_work_page_p);
    data[0] = m_work_page_p;
    return;
  }
}

void BBMgr_Skip_SNS::SetSpareAreaValues(unsigned char* page) {
  // Initialize admits only pages of whole units, so n units fill the page.
  const u32 n = m_mainarea_sz_bytes / UNIT_DATA_BYTES;
  if (n * UNIT_BYTES > m_page_sz_bytes) return;
  unsigned char sector[UNIT_DATA_BYTES];
  for (u32 u = 0; u < n; ++u) {
    unsigned char* unit = page + (size_t)u * UNIT_BYTES;
    memcpy(sector, unit, UNIT_DATA_BYTES);
    memset(unit + UNIT_DATA_BYTES, 0xFF, UNIT_SPARE_BYTES);
    iGenBch(sector, unit + UNIT_DATA_BYTES);
  }
}

int BBMgr_Skip_SNS::iGenBch(unsigned char* sector, unsigned char* spare) {
  m_bch_code_len = BCH_CODE_BITS;
  m_bch_msg_len = BCH_MSG_BITS;
  ecc::SnsCode(sector, spare);
  return 0;
}

void BBMgr_Skip_SNS::vByte2Bit(unsigned char* bytes, int* bits, int count) {
  ecc::SnsByte2Bit(bytes, bits, count);
}

bool BBMgr_Skip_SNS::encode_bch() {
  return m_bch_msg_bits_p != nullptr && m_bch_par_bits_p != nullptr &&
         ecc::SnsEncodeBch(m_bch_msg_bits_p, BCH_MSG_BITS, m_bch_par_bits_p, BCH_PAR_BITS,
                           (int)m_bch_code_len, (int)m_bch_msg_len);
}

void BBMgr_Skip_SNS::vBit2ByteMem(int* bits, unsigned char* bytes, int nbits) {
  ecc::SnsBit2ByteMem(bits, bytes, nbits);
}

void BBMgr_Skip_SNS::iChangeToBch(unsigned char* in, unsigned char* out) {
  ecc::SnsChangeToBch(in, out);
}
