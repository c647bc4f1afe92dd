// Page oracles shared by the MediaTek whole-job tests: little-endian field
// writes into an expected page, the spares of normal and special pages as
// the MediaTek schemes write them on this build's 2048-byte-page device,
// and the WCT jobs: placement lists, page fields and the FMD 5 job itself.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "platform/types.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace mtkoracle {

constexpr u32 kMain = 2048;

inline void Le32(std::vector<u8>& b, u32 at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (u8)(v >> (8 * i));
}
inline void Le16(std::vector<u8>& b, u32 at, u32 v) {
  b[at] = (u8)v;
  b[at + 1] = (u8)(v >> 8);
}
// Normal page: the four sector codes at spare 44..59, the checksum of the
// little-endian words of spare 0..61 at 62..63.
inline void NormalSpare(std::vector<u8>& b) {
  for (u32 i = 0; i < 4; ++i) ecc::MtkCode512(b.data() + 512 * i, b.data() + kMain + 44 + 4 * i);
  u32 sum = 0;
  for (u32 k = 0; k < 62; k += 2) sum += b[kMain + k] | b[kMain + k + 1] << 8;
  Le16(b, kMain + 62, sum);
}

inline u32 Ld32(const std::vector<u8>& b, u32 at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (u32)b[at + 3] << 24;
}

// Special page of the WCT schemes: the four sector codes at spare 8 + 16i
// (the value field is the caller's).
inline void SpecialSpareCodes(std::vector<u8>& b) {
  for (u32 i = 0; i < 4; ++i) ecc::MtkCode512(b.data() + 512 * i, b.data() + kMain + 8 + 16 * i);
}

// Logical first..last at phys.. on a socket.
struct Span {
  u32 first, last, phys;
};
inline u32 PhysIn(const std::vector<Span>& layout, u32 l) {
  for (const Span& r : layout)
    if (l >= r.first && l <= r.last) return r.phys + (l - r.first);
  return 0xFFFFFFFFu;
}

// The exclusive-or of the 32 little-endian words of a 128-byte ex-header.
inline u32 ExHeaderFold(const std::vector<u8>& h) {
  u32 fold = 0;
  for (u32 w = 0; w < 32; ++w) fold ^= Ld32(h, 4 * w);
  return fold;
}

// The 128 ex-header bytes from main byte 1948 of a block's pages 0 and 1.
inline std::vector<u8> ExHeaderAt1948(const std::vector<u8>& p0, const std::vector<u8>& p1) {
  std::vector<u8> h(128);
  for (u32 k = 0; k < 128; ++k) h[k] = k < 100 ? p0[1948 + k] : p1[k - 100];
  return h;
}

// Boot page of the WCT schemes: the six u16 entries at 50 of each record,
// and each record's word at 24 exclusive-ored with fold.
template <class Entry>
void WctBootPage(std::vector<u8>& b, u32 fold, Entry entry) {
  for (u32 g = 0; g < 8; ++g) {
    for (u32 j = 1; j <= 6; ++j) Le16(b, 64 * g + 50 + 2 * (j - 1), entry(j));
    Le32(b, 64 * g + 24, Ld32(b, 64 * g + 24) ^ fold);
  }
  NormalSpare(b);
}

inline void FotaHeader(std::vector<u8>& b) {
  const char text[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
  std::copy(text, text + 31, b.begin());
}

// Space page: count at 4, the given 12-byte entries from 8 (the slot at
// 128..143 in between), zeros after them up to 268, the word sum at 268.
inline void SpacePage(std::vector<u8>& b, u32 count, const std::vector<std::vector<u32>>& entries,
                      const std::vector<u8>& slot) {
  Le32(b, 4, count);
  std::fill(b.begin() + 8, b.begin() + 268, 0x00);
  for (u32 k = 0; k < entries.size(); ++k)
    for (u32 w = 0; w < 3; ++w) Le32(b, (k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10)) + 4 * w, entries[k][w]);
  std::copy(slot.begin(), slot.end(), b.begin() + 128);
  u32 sum = 0;
  for (u32 w = 0; w < 67; ++w) sum += Ld32(b, 4 * w);
  Le32(b, 268, sum);
  NormalSpare(b);
}

// The WCT FMD 5 job: feature format 1, the ex-header at main byte 1948 of
// blocks 3 and 4 (its last 28 bytes on page 1), P0 (2, 3), P1 (5, 2), P2
// (7, 2), P3 (9, 3) with P3's attribute given, the FS partition P4 (20, 8);
// the map table at main byte 64 * 2048.
template <class SetFn>
void WctFmd5Settings(SetFn set, u32 p3_attr) {
  set("FMD Version", 0x500);
  set("Feature set", 1);
  set("Ex-Header Block", 0x00040003);
  set("Ex-Header Addr", 1948);
  set("Max Partitions", 5);
  const u32 parts[5][3] = {{2, 3, 0}, {5, 2, 0}, {7, 2, 0}, {9, 3, p3_attr}, {20, 8, 0x04}};
  for (u32 i = 0; i < 5; ++i) {
    set("MTK Partition " + std::to_string(i) + " Start", parts[i][0]);
    set("MTK Partition " + std::to_string(i) + " Size", parts[i][1]);
    set("MTK Partition " + std::to_string(i) + " Attribute", parts[i][2]);
  }
  set("Map Table Offset", 64 * kMain);
}

// Its image (block bytes apart): block 1 holds the identity code-block
// table of 64 entries; P4's one region: head block 20, mapping table 21,
// data 22..27 on entries 30..35; groups 0 1 0 1 0 1 | 1 0 1 0 1 0.
inline void WctFmd5Image(std::vector<u8>& img, u64 block) {
  std::fill(img.begin() + (size_t)block, img.begin() + (size_t)(2 * block), 0xFF);
  std::vector<u8> head(48 + 48, 0);
  const u32 words[8] = {1, 2, 12, 6, 0, 6, 0, 64};
  for (u32 k = 0; k < 8; ++k) Le32(head, 4 * k, words[k]);
  const u8 groups[12] = {0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0};
  for (u32 k = 0; k < 12; ++k) Le32(head, 48 + 4 * k, (30 + k) << 8 | groups[k]);
  std::copy(head.begin(), head.end(), img.begin() + (size_t)(20 * block));
  std::vector<u8> table(4 + 4 * 64);
  Le32(table, 0, 64);
  for (u32 i = 0; i < 64; ++i) Le32(table, 4 + 4 * i, i);
  std::copy(table.begin(), table.end(), img.begin() + (size_t)block);
}

// The blocks of the WCT FMD 5 job (the scheme takes out the header blocks
// 0, 1, the gap 12..19 and the region's head block 20 of 0..27).
inline bool WctFmd5InJob(u32 l) { return l >= 2 && l < 28 && !(l >= 12 && l <= 20); }
// The job's factory bad blocks of socket s.
inline const std::vector<u32>& WctFmd5Bad(int s) {
  static const std::vector<u32> bad[4] = {{}, {3}, {5, 17, 65}, {1, 320}};
  return bad[s];
}
// Ex-header copy of block `from`'s bytes as a socket gets it: V(5), V(6) at
// 32 and 36, V(6) at 72; image_page(b, p) the image's page, phys(l) where
// the socket holds logical l.
template <class ImagePage, class Phys>
std::vector<u8> WctFmd5ExHeader(u32 from, const ImagePage& image_page, const Phys& phys) {
  std::vector<u8> h = ExHeaderAt1948(image_page(from, 0), image_page(from, 1));
  Le32(h, 32, phys(5));
  Le32(h, 36, phys(6));
  Le32(h, 72, phys(6));
  return h;
}
// What a socket holds for logical l, page p: the image, with the boot
// page, both ex-header copies, the FOTA header, space and list pages of
// logical 7 and the mapping-table page; source(l) the block whose bytes
// ex-header copy l (3 or 4) carries.
template <class ImagePage, class Phys, class Source>
std::vector<u8> WctFmd5Want(u32 l, u32 p, const ImagePage& image_page, const Phys& phys, const Source& source) {
  auto ex_header = [&](u32 copy) { return WctFmd5ExHeader(source(copy), image_page, phys); };
  std::vector<u8> b = image_page(l, p);
  if (l == 2 && p == 0) {
    WctBootPage(b, ExHeaderFold(ex_header(3)), [&](u32 j) { return 2 + j < 5 ? phys(2 + j) : 0; });
  } else if ((l == 3 || l == 4) && p < 2) {
    const std::vector<u8> h = ex_header(l);
    if (p == 0)
      std::copy(h.begin(), h.begin() + 100, b.begin() + 1948);
    else
      std::copy(h.begin() + 100, h.end(), b.begin());
    NormalSpare(b);
  } else if (l == 7 && p == 0) {
    FotaHeader(b);
  } else if (l == 7 && p == 1) {
    SpacePage(b, 1, {{phys(9), phys(11), phys(11)}}, std::vector<u8>(16, 0xFF));
  } else if (l == 7 && p == 2) {
    for (u32 e = 1; e <= 10; ++e) Le32(b, 16 * e - 8, e == 2 ? phys(9) : 0);
    Le32(b, 160, 2);
    NormalSpare(b);
  } else if (l == 21 && p == 0) {
    SpecialSpareCodes(b);  // no record on these sockets, no value
  }
  return b;
}

// The job's layout on a socket (physical block -> content of the job kit):
// blocks [0, blocks) unprogrammed but the job's, logical l at phys(l) with
// want(l, p) on every page.
template <class Layout, class Want, class Phys>
Layout WctFmd5Layout(u32 blocks, u32 pages, const Want& want, const Phys& phys) {
  using Content = typename Layout::mapped_type;
  Layout layout;
  for (u32 b = 0; b < blocks; ++b) layout[b] = Content{};
  for (u32 l = 0; l < 28; ++l)
    if (WctFmd5InJob(l)) {
      std::map<u32, std::vector<u8>> held;
      for (u32 p = 0; p < pages; ++p) held[p] = want(l, p);
      layout[phys(l)] = Content{Content::PAGES, 0, held};
    }
  return layout;
}

}  // namespace mtkoracle
// The WCT FMD 5 job on four sockets with their own bad blocks (DUT1 none,
// DUT2 block 3, DUT3 blocks 5, 17 and 65, DUT4 blocks 1 and 320): program
// map 0..27 (the scheme takes out the header blocks 0, 1, the gap 12..19
// and the region's head block 20), erase map 0..63.
class WctFmd5JobTest : public JobTest {
 protected:
  static bool InJob(u32 l) { return mtkoracle::WctFmd5InJob(l); }
  // Where socket s holds logical l (V(l) too: the table is the identity).
  virtual u32 Phys(int s, u32 l) = 0;
  // The block whose bytes ex-header copy l (3 or 4) carries.
  virtual u32 ExHeaderSource(u32 l) = 0;

  std::vector<u8> ExHeader(int s, u32 l) {
    return mtkoracle::WctFmd5ExHeader(
        ExHeaderSource(l), [&](u32 b, u32 p) { return ImagePage(b, p); }, [&](u32 x) { return Phys(s, x); });
  }
  std::vector<u8> Want(int s, u32 l, u32 p) {
    return mtkoracle::WctFmd5Want(
        l, p, [&](u32 b, u32 q) { return ImagePage(b, q); }, [&](u32 x) { return Phys(s, x); },
        [&](u32 x) { return ExHeaderSource(x); });
  }

  // Erase, program and verify with scheme id, P3's attribute given; then
  // every block of each socket's erase map against the oracle.
  void JobHoldsEveryPage(u32 id, u32 p3_attr) {
    Set("Bad block handling type", id);
    mtkoracle::WctFmd5Settings([&](const std::string& n, u32 v) { Set(n, v); }, p3_attr);
    MakeImage(28);
    mtkoracle::WctFmd5Image(cfg.host.image, (u64)Pages() * PageBytes());
    for (int s = 0; s < 4; ++s)
      for (u32 b : mtkoracle::WctFmd5Bad(s)) MarkFully(s, b);
    std::set<u32> program, erase;
    for (u32 b = 0; b < 28; ++b) program.insert(b);
    for (u32 b = 0; b < 64; ++b) erase.insert(b);
    SelectMaps(program, erase);
    PoweredJob();
    for (u32 b = 0; b < 28; ++b)
      ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), InJob(b)) << "block " << b;
    EraseProgramVerify(28);
    EXPECT_TRUE(FailReports().empty());
    for (int s = 0; s < 4; ++s) {
      const Layout layout = mtkoracle::WctFmd5Layout<Layout>(
          64, Pages(), [&](u32 l, u32 p) { return Want(s, l, p); }, [&](u32 l) { return Phys(s, l); });
      EXPECT_TRUE(HoldsLayout(s, layout)) << "socket " << s;
    }
  }
  // Read with each socket as the read socket: the left-out blocks read
  // erased, the others what the socket was given.
  void ReadsBackOnEverySocket() {
    for (int s = 0; s < 4; ++s)
      EXPECT_TRUE(ReadsBack(s, 0, 28, [&](u32 l, u32 p) {
        return InJob(l) ? Want(s, l, p) : std::vector<u8>(PageBytes(), 0xFF);
      })) << "socket " << s;
  }
};

}  // namespace enginetest
