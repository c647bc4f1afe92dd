// The V310 tests' own IM file builder (the small device's fixture, written
// as the target's tools lay it out) and the page oracles of the V310 pages:
// the sector layout, the unit codes and the re-mark page.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ecc/bch.h"
#include "platform/types.h"
#include "tests/schemes/mediatek/MtkJobOracle.h"

namespace enginetest {
namespace mtkoracle {

struct ImRec {
  u32 first, count, flags, reserve;
};
struct ImDisk {
  u32 block;                 // first block of the disk
  std::vector<u32> h;        // h0..h11
  std::vector<u32> entries;  // block << 8 | group
};

// The IM fixture of the small device (64 blocks of 8 pages of 2112 bytes).
struct ImBuilder {
  static const u32 kPageBytes = 2112, kPages = 8;
  u8 width = 8;
  std::vector<u32> header = {0x00100800, 0, 8, 0x00030500, 1, 0, 0, 0, 64, 128, 256, 0x00030002};
  std::vector<ImRec> regions = {{1, 1, 0, 0}, {2, 1, 0, 2}};
  std::vector<ImRec> images = {{4, 4, 0x00, 0}, {8, 3, 0x01, 5}, {16, 6, 0x04, 0}};
  std::vector<u32> ctrl;
  std::vector<ImDisk> disks;
  u32 cbr = 1;
  u32 count_override = 0;  // nonzero: the control count written instead of ctrl's size

  ImBuilder() {
    for (u32 i = 0; i < 60; ++i) ctrl.push_back(i);
    disks.push_back({16,
                     {1, 2, 10, 4, 0, 4, 0, 64, 0, 0, 0, 0},
                     {E(40, 0), E(41, 1), E(42, 0), E(43, 1), E(44, 0), E(45, 1), E(46, 0),
                      E(47, 1), E(50, 0), E(51, 0)}});
  }
  static u32 E(u32 block, u32 group) { return block << 8 | group; }
  // A 32-bit field as the device stores it: little-endian on 8 bits; on 16
  // bits stored b0 b1 b2 b3 reads b2 b3 b0 b1 (most significant first).
  void Put(std::vector<u8>& img, size_t at, u32 v) const {
    if (width == 8) {
      for (int k = 0; k < 4; ++k) img[at + k] = (u8)(v >> (8 * k));
    } else {
      img[at] = (u8)(v >> 8);
      img[at + 1] = (u8)v;
      img[at + 2] = (u8)(v >> 24);
      img[at + 3] = (u8)(v >> 16);
    }
  }
  // The IM file, its tables, the CBR count and the disk headers over img.
  void WriteInto(std::vector<u8>& img) const {
    for (size_t w = 0; w < header.size(); ++w) Put(img, 4 * w, header[w]);
    auto recs = [&](size_t at, const std::vector<ImRec>& v) {
      for (size_t i = 0; i < v.size(); ++i) {
        Put(img, at + 16 * i, v[i].first);
        Put(img, at + 16 * i + 4, v[i].count);
        Put(img, at + 16 * i + 8, v[i].flags);
        Put(img, at + 16 * i + 12, v[i].reserve);
      }
    };
    recs(header[8], regions);
    recs(header[9], images);
    Put(img, header[10], count_override ? count_override : (u32)ctrl.size());
    for (size_t i = 0; i < ctrl.size(); ++i) Put(img, header[10] + 4 + 4 * i, ctrl[i]);
    Put(img, (size_t)images[0].first * kPages * kPageBytes + 20, cbr);
    for (const ImDisk& d : disks) {
      const size_t at = (size_t)d.block * kPages * kPageBytes;
      for (size_t k = 0; k < d.h.size(); ++k) Put(img, at + 4 * k, d.h[k]);
      for (size_t k = 0; k < d.entries.size(); ++k) Put(img, at + 48 + 4 * k, d.entries[k]);
    }
  }
  // An erased image with the IM data.
  std::vector<u8> Build() const {
    std::vector<u8> img((size_t)64 * kPages * kPageBytes, 0xFF);
    WriteInto(img);
    return img;
  }
};

// The fixture's socket lists, and where socket s then holds each logical
// block the fixture programs.
inline const std::vector<u32> kBad[4] = {{}, {4}, {8, 41}, {63}};
inline std::map<u32, u32> Placement(int s) {
  std::map<u32, u32> m = {{0, 63}, {1, 0},   {2, 1},   {4, 3},   {5, 4},   {8, 7},  {9, 8},
                          {10, 9}, {17, 51}, {18, 40}, {19, 41}, {20, 42}, {21, 43}};
  if (s == 1) m[5] = 5;  // block 4 bad: the first replacement after the CBR area
  if (s == 2) m[9] = 9, m[10] = 10, m[19] = 45;  // 8 skipped; 41 replaced by group 1's spare
  if (s == 3) m[0] = 62;                         // 63 bad: the re-mark block one lower
  return m;
}

// The controller's sector layout of a page of main bytes: 528-byte units of
// 512 main bytes and 16 spare bytes; what follows the last unit stays.
inline std::vector<u8> SectorLayout(const std::vector<u8>& page, u32 main) {
  std::vector<u8> out(page);
  for (u32 k = 0; k < page.size() / 528; ++k) {
    std::copy(page.begin() + 512 * k, page.begin() + 512 * k + 512, out.begin() + 528 * k);
    std::copy(page.begin() + main + 16 * k, page.begin() + main + 16 * k + 16,
              out.begin() + 528 * k + 512);
  }
  return out;
}
// A fresh code in every unit; on a 16-bit bus over the pair-exchanged bytes.
inline void UnitCodes(std::vector<u8>& page, bool wide) {
  for (u32 k = 0; k < page.size() / 528; ++k) {
    u8* unit = page.data() + 528 * k;
    if (wide)
      for (u32 i = 0; i < 528; i += 2) std::swap(unit[i], unit[i + 1]);
    ecc::MtkV310UnitCode(unit, 528);
    if (wide)
      for (u32 i = 0; i < 528; i += 2) std::swap(unit[i], unit[i + 1]);
  }
}
// Page 0 of the re-mark block: the text from byte 0, the value at 512,
// 0xFF elsewhere; on a 16-bit bus the text's pairs exchanged and the value
// one bus word (high byte first).
inline std::vector<u8> RemarkPage(const std::string& text, u16 value, bool wide, u32 bytes = 2112) {
  std::vector<u8> p(bytes, 0xFF);
  std::copy(text.begin(), text.end(), p.begin());
  if (wide) {
    for (size_t i = 0; i < text.size(); i += 2) std::swap(p[i], p[i + 1]);
    p[512] = (u8)(value >> 8);
    p[513] = (u8)value;
  } else {
    Le16(p, 512, value);
  }
  return p;
}

// What socket s's device holds for logical block l, page p after the
// fixture's job (kBad's sockets, the fixture's image); image_page(b, p) the
// image's page.
template <class ImagePage>
std::vector<u8> FixtureWant(int s, u32 l, u32 p, u32 page_bytes, const ImagePage& image_page) {
  using Bytes = std::vector<u8>;
  if (l == 0) return p == 0 ? RemarkPage("REMARKED BLOCK", 0x1234, false) : Bytes(page_bytes, 0xFF);
  Bytes b = image_page(l, p);
  bool rebuilt = true;
  if (l == 1 && p == 1) {  // the layout page
    Le32(b, 12, 8), Le32(b, 16, 24), Le32(b, 28, 8), Le32(b, 32, 24);
  } else if (l == 4 && p == 0) {  // CBR
    Le32(b, 64, 3);
  } else if (l == 4 && p == 2) {  // code list
    Le32(b, 20, 2), Le32(b, 24, 3), Le32(b, 28, 6), Le32(b, 52, 56), Le32(b, 56, 95);
  } else if (l == 4 && p == 3) {  // space
    Le32(b, 8, 7), Le32(b, 12, s == 2 ? 10 : 9), Le32(b, 16, 11);
    for (u32 w = 32; w <= 35; ++w) Le32(b, 4 * w, 0xFFFFFFFFu);
    u32 sum = 0;
    for (u32 w = 0; w < 67; ++w) sum += Ld32(b, 4 * w);
    Le32(b, 4 * 67, sum);
  } else if (l == 8 && p == 0) {  // code map of I1
    Le32(b, 0, s == 2 ? 9 : 8), Le32(b, 4, s == 2 ? 10 : 9), Le32(b, 8, 0xFFFFFFFFu);
  } else if (l == 17 && p == 0 && s == 2) {  // the FS table, with the spare of group 1
    Le16(b, 2, 2), Le16(b, 50, 3);
  } else {
    rebuilt = false;
  }
  Bytes out = SectorLayout(b, kMain);
  if (rebuilt) UnitCodes(out, false);
  return out;
}
// Every block the fixture's job programs on socket s, as a job-kit layout
// (physical block -> content).
template <class Layout, class ImagePage>
Layout FixtureLayout(int s, u32 pages, u32 page_bytes, const ImagePage& image_page) {
  using Content = typename Layout::mapped_type;
  Layout layout;
  for (const auto& e : Placement(s)) {
    std::map<u32, std::vector<u8>> held;
    for (u32 p = 0; p < pages; ++p) held[p] = FixtureWant(s, e.first, p, page_bytes, image_page);
    layout[e.second] = Content{Content::PAGES, 0, held};
  }
  return layout;
}

}  // namespace mtkoracle
}  // namespace enginetest
