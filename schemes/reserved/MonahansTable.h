// MonahansTable: what the schemes of the Monahans family share: the
// reserved bad block table, the rule that picks each bad block's replacement
// in the reserved pool, the steps of Initialize, the power-up pass, the
// translation, the table page's composition and its spare-area codes.
//
// The pool is used either downward from a top (candidates top - 1, top - 2,
// ...) or upward from a start. A bad block of rank k (k listed bad blocks at
// or below it) goes to the k-th candidate that is not a listed bad block.
//
// The table sits in the main area of the last page of block 0, one per
// socket. Offsets as the target reads them (8-bit bus):
//
//   0            'N' (0x4E)
//   1            'R' (0x52)
//   2..3         c, number of entries, 16-bit little-endian
//   4 + 4j       bad block of entry j (ascending), 16-bit little-endian
//   6 + 4j       its replacement, 16-bit little-endian; FF FF when the bad
//                block lies at or above top - n (inside the pool)
//   ..3 + 4n     0xFF after the last entry
//   4 + 4n..     the image's bytes of that page, main and spare
//
// The table region always spans 4 + 4n bytes (n = reserved blocks). The
// spare area then carries one of the family's codes, each scheme choosing
// its step below (for example the 6-byte code of main sector s at spare
// 40 + 6s).
//
// On a 16-bit bus the page buffer carries device word m as bytes 2m (high)
// and 2m + 1 (low), so the table is written with the bytes of every pair
// exchanged: 52 4E, c high byte first, every number high byte first. Each
// device word then holds the table's even byte as its low byte, and the
// target reads the same table on either bus. Image bytes are never
// rearranged.
//
// Nothing here keeps state: every scheme holds its own pool settings and
// buffers and passes them in, so two schemes of the family never share one.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"

namespace reserved {

// A scheme's pool as the shared steps read it.
struct MonahansPool {
  u32 reserved;   // n
  u32 top;        // downward: candidates lie below it; FF FF from top - n on
  u32 start;      // upward: the first candidate
  bool downward;
};

// The scheme's buffers and which sockets' replacements belong to the
// current lists (every other socket maps each block to itself).
struct MonahansBuffers {
  bbm::HostArraySet<u32>& repl;   // per socket: replacement of list entry j
  bbm::HostArraySet<u8>& pages;   // per socket: the table page, main + spare
  u8& mapped;
};

class MonahansTable {
 public:
  // The table page is the last page of block 0; the force-FF pages are the
  // kForceFfPages pages before it (fewer on a short block).
  static constexpr u32 kForceFfPages = 24;
  static constexpr u32 kSectorBytes = 512;
  static constexpr u32 kCodeOffset = 40;  // spare byte of sector 0's code
  static constexpr u32 kCodeBytes = 6;
  static constexpr u32 kBootRomInput = 2080;  // bytes the boot-ROM code covers
  static constexpr u32 kBootRomOffset = 32;   // spare byte of its first code byte
  static constexpr u32 kBootRomBytes = 30;

  // ---- Initialize ----
  // The reserved-count setting and its two texts.
  struct CountSetting {
    const char* name;
    const char* missing;
    const char* over_range;
  };
  // "MON: Number of Reserved blocks" with its texts.
  static const CountSetting kMonCount;
  // The members the "MON: " schemes fill from their settings.
  struct MonSettings {
    u32& reserved;
    u32& top;
    u8& table_ecc;
    u8& force_ff;
    u8* ecc_byte_swap;      // "ECC Byte Swap Enable", read when given
    bool codes_per_sector;  // the spare code has a field per main sector
  };
  // Initialize of a "MON: " scheme after the base's: the count, "Spare
  // area" (and the byte swap), the codes' room, the pool top and force-FF,
  // then Reserve. False once an error was raised.
  static bool MonInitialize(BadBlockMgr& m, const MonSettings& s, MonahansBuffers b,
                            const char* file);
  // 64 spare bytes, then the count read into n with its range and space
  // checks, traced. False once an error was raised.
  static bool CountRead(BadBlockMgr& m, const CountSetting& setting, u32& n, const char* file);
  // The per-sector codes must fit the spare area (main areas up to 2048
  // bytes): else 553 "Spare area too small for the BB table ECC".
  static bool CodesFitCheck(BadBlockMgr& m, const char* file);
  // The last n blocks leave the program map (one apply), then each socket's
  // replacement array and table page come from the host (553 "No Enough
  // memory allocated"). False once an error was raised.
  static bool Reserve(BadBlockMgr& m, u32 n, MonahansBuffers b, const char* file);
  // The last n blocks of the device leave the program map, with one apply.
  static void Deselect(BadBlockMgr& m, u32 n);

  // The image blocks: min(image blocks, device blocks - n).
  static u32 ProgCount(const BadBlockMgr& m, u32 n) {
    const u32 room = n < m.m_dev_blocks ? m.m_dev_blocks - n : 0;
    return m.m_img_blocks < room ? m.m_img_blocks : room;
  }
  // Gives the eight buffers back to the host.
  static void Release(MonahansBuffers b) {
    b.repl.Free();
    b.pages.Free();
  }

  // ---- the power-up ----
  struct PassOptions {
    const char* count_trace = nullptr;  // per socket, with its listed count
    bool width_raises = false;  // an odd bus word size raises instead of tracing
  };
  // Sockets 0 to 3 after the base checks: the limit, the replacements (the
  // search bounded by block 0 and 2^32), no replacement on a selected image
  // block, then the table. A refused socket gets its event-log line and a
  // READ failure report; 1 when the host has no socket left, else 0.
  static int Pass(BadBlockMgr& m, const MonahansPool& pool, MonahansBuffers b,
                  const PassOptions& opt, const char* file);

  // BadBlocksReadNotify: the base checks (their nonzero result at once),
  // then Pass.
  static int ReadNotify(BadBlockMgr& m, const MonahansPool& pool, MonahansBuffers b,
                        const PassOptions& opt, const char* file);

  // Socket s lists more bad blocks than n may take: the event-log line
  // "Found too many bad blocks: ..." and a READ failure report. 1 when the
  // host has no socket left, else 0.
  static int RefuseTooMany(BadBlockMgr& m, u32 s, u32 n);
  // Posts text to the event log and reports socket s failed (READ, address
  // 0, value 1): 1 when the host has no socket left, else 0.
  static int Refuse(BadBlockMgr& m, u32 s, const char* text);

  // Each socket's logical block, or its replacement when the block is a
  // listed bad block of a mapped socket; at or past the device end: 40.
  static void Translate(BadBlockMgr& m, u32 logical, u32 phys[4], MonahansBuffers b,
                        const char* file);

  // ---- page data ----
  // The range check (40), the image page, and in block 0 the table page per
  // socket (code(page) adds the spare code to each composed page) and, with
  // force_ff, the pages before it left unprogrammed.
  template <class Code>
  static void PageData(BadBlockMgr& m, u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode,
                       u8* data[4], ImagePageInfo& impi, u32 n, MonahansBuffers b,
                       bool force_ff, const char* file, Code&& code) {
    if (!ImagePage(m, blk, page, mode, data, impi, file)) return;
    if (blk != 0 || page < FirstForceFfPage(m.m_pages_per_blk)) return;
    if (page == m.m_pages_per_blk - 1) {
      // Recomposed at every request, so program and verify see one page.
      for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
        u8* table = TablePageOf(m, b, s, file);
        if (table == nullptr) return;
        Compose(table, data[0], n, m.m_page_sz_bytes);
        code(table);
        data[s] = table;
      }
      mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
      return;
    }
    if (force_ff) {
      mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
      for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    }
  }

  // ---- the pieces ----
  // Bytes of the table region for n reserved blocks, 4 + 4n.
  static u64 RegionBytes(u32 reserved) { return 4 + 4 * (u64)reserved; }
  // First page of block 0 that force-FF leaves erased: max(0, P - 24).
  static u32 FirstForceFfPage(u32 pages_per_blk) {
    return pages_per_blk > kForceFfPages ? pages_per_blk - kForceFfPages : 0;
  }
  static bool CodesFit(u32 main_bytes, u32 spare_bytes) {
    return (u64)kCodeOffset + (u64)(main_bytes / kSectorBytes) * kCodeBytes <= spare_bytes;
  }
  // The replacement of each of the count entries of list, into repl[0 ..
  // count - 1]: false when some rank has no candidate left.
  static bool Replacements(const BadBlockMgr::BB_LIST_ENTRY* list, u32 count,
                           const MonahansPool& pool, u32* repl);
  // Fills the page (page_bytes) with 0xFF and writes the header and the
  // count entries, pair-exchanged for a 2-byte bus word. False, with only
  // 0xFF written, for another word size or a table past the page.
  static bool Write(u8* page, u32 page_bytes, const BadBlockMgr::BB_LIST_ENTRY* list,
                    const u32* repl, u32 count, const MonahansPool& pool, u32 word_size);
  // The image's bytes from the end of the table region to the end of the
  // page into the table page.
  static void Compose(u8* page, const u8* image, u32 reserved, u32 page_bytes);
  // Stores a six-byte code at dst, in order or exchanged in pairs.
  static void StoreCode(u8* dst, const u8* code, bool pair_exchanged);

  // ---- the spare-code steps (no field is written past spare_bytes) ----
  // The Monahans 6-byte code of every main sector at spare_offset + 6s
  // (8-bit bus: data order 1, bytes in order; 16-bit: data order 2, bytes
  // exchanged in pairs).
  static void MonahansCodes(u8* page, u32 main_bytes, u32 spare_bytes, u32 spare_offset,
                            u32 bus_width);
  // The two 3-byte Hamming-256 codes of every main sector at spare 40 + 6s,
  // in order or exchanged in pairs; the buffer is read as it is.
  static void AtmelCodes(u8* page, u32 main_bytes, u32 spare_bytes, bool pair_exchanged);
  // Spare bytes 16s + 8 .. 16s + 15 of every main sector become 0xFF.
  static void FfFields(u8* page, u32 main_bytes, u32 spare_bytes);
  // The boot-ROM code of the first 2080 bytes of input at spare 32..61 of
  // page, in reversed order (16-bit: reversed by pairs, each pair in order).
  // A page shorter than the code's input and fields gets no code.
  static void BootRomCode(u8* page, const u8* input, u32 main_bytes, u32 page_bytes, bool wide);

 private:
  static bool ImagePage(BadBlockMgr& m, u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode,
                        u8* data[4], ImagePageInfo& impi, const char* file);
  static u8* TablePageOf(BadBlockMgr& m, MonahansBuffers b, u32 s, const char* file);
};

}  // namespace reserved
