// Enumerations shared by the host and every algorithm, and the host's window
// onto the user image for one paged operation.
#pragma once
#include <cstddef>

#include "platform/types.h"

// Scopes the shared enumerations; it has no data and no operations.
class AlgorithmTypes {
 public:
  // Operation codes of failure reports and of the host's current operation.
  enum DEV_OP_E {
    ID_CHECK = 0,
    BLANK_CHECK = 1,
    ERASE = 2,
    PROGRAM = 3,
    VERIFY = 5,
    READ = 6,         // also busy waits of reads and resets, and scheme
                      // socket failures while bad blocks are read
    BB_DETECT = 7,    // bad-block detection failed
    DEV_OP_10 = 10,   // host operation under which no separate verify pass runs
    DEV_OP_13 = 13,   // host operation under which verify counts by read blocks
    DEV_OP_NONE = 23  // no failure recorded / no operation running
  };

  enum ALGO_TYPE_E {
    ALGO_TYPE_BASE = 1,
    ALGO_TYPE_FLASH = 2,
    ALGO_TYPE_3 = 3,
    ALGO_TYPE_4 = 4,
    ALGO_TYPE_STDNAND = 5,
    ALGO_TYPE_6 = 6,
    ALGO_TYPE_8 = 8,
    ALGO_TYPE_9 = 9
  };

  enum ALG_SUPPORT_QUERY_E {
    ALG_SUPPORT_IMAGE_PAGING = 0,
    ALG_SUPPORT_SUPER_BOOST = 2
  };

  enum PROG_API_TYPE_E {
    PROG_API_TYPE_BASE = 1,
    PROG_API_TYPE_FLASH = 2
  };

  // The 8-bit oscillator frequency code; every value 0..255 is a code.
  enum OSC_FREQ_E : u8 {};
};

// The host's window onto the user image for one paged operation. Filled by
// the host, read by the engine and the schemes. On the 32-bit target the
// fields sit at the offsets of the host record (big-endian words).
struct ImagePageInfo {
  u8* beg_data_p;     // first byte of the window
  u8* end_data_p;     // last valid byte of the window (inclusive)
  u32 beg_offset_lo;  // image offset of beg_data_p, low word
  u32 first_sector;   // first block of the requested range
  u32 num_sectors;    // number of blocks in the range
  u32 rsvd_14, rsvd_18;
  u32 beg_offset_hi;  // image offset of beg_data_p, high word
  u32 paging_mode;    // 4 permits the streaming program and verify path
  u16 rsvd_24, rsvd_26;
  u64 beg_offset64;   // 64-bit image offset; all ones = not given
};

static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, beg_data_p) == 0x00, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, end_data_p) == 0x04, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, beg_offset_lo) == 0x08, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, first_sector) == 0x0C, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, num_sectors) == 0x10, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, rsvd_14) == 0x14, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, rsvd_18) == 0x18, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, beg_offset_hi) == 0x1C, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, paging_mode) == 0x20, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, rsvd_24) == 0x24, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, rsvd_26) == 0x26, "layout");
static_assert(sizeof(void*) != 4 || offsetof(ImagePageInfo, beg_offset64) == 0x28, "layout");
static_assert(sizeof(void*) != 4 || sizeof(ImagePageInfo) == 48, "layout");
