// What the MediaTek WCT V306 scheme (0xB9, FMD 5, feature format 1) reads
// out of the image, on the small device (64 blocks of 8 pages of 2048 +
// 64, at most 4 bad). The input's first 256 bytes go to the start of block
// 20, the first FS region header (head blocks, groups, entries, data
// blocks, the reserve, the mapping table's size, then one entry per block
// with its group); the next 260 bytes, when there are that many, replace
// the code-block table at block 1 (its length, then its entries; a valid
// one of 64 entries i = i otherwise); the 128 after them replace the
// ex-header at main byte 1948 of blocks 3 and 4, which runs on into page
// 1; each further 256 bytes go to the start of blocks 21, 22, ... 27, where
// a following region's header may lie. The code partitions hold a U-Image
// (attribute 0x10) before a final B-Image (0x80) and a rotated partition
// with block-map pages (0x41); the FS partition is P6 (20, 8).
// The sockets list none, 31, 30 and 41, and 3 as bad: a data block of
// each group replaced, the mapping-table block moved down, the code
// blocks shifted.
#include <algorithm>

#include "platform/endian.h"
#include "tests/fuzz/FuzzRig.h"

namespace {

const bbmtest::Geometry kGeo = bbmtest::Geometry::Small();
const size_t kPage = kGeo.PageBytes(), kBlock = (size_t)kGeo.pages * kPage;
constexpr size_t kTableBytes = 4 + 4 * 64, kExBytes = 128, kExAddr = 1948;
constexpr size_t kRegionBytes = 256;  // a region header and up to 52 entries
constexpr size_t kRest = kRegionBytes + kTableBytes + kExBytes;  // where block 21's bytes start

fuzz::ImageTable Table() {
  fuzz::Settings s = {{"FMD Version", 0x500},      {"ECC Version", 0},
                      {"Feature set", 1},          {"Ex-Header Block", 0x00040003},
                      {"Ex-Header Addr", kExAddr}, {"Map Table Offset", kGeo.pages * 2048}};
  fuzz::WctPartitions(s, {{2, 3, 0}, {5, 2, 0}, {7, 2, 0}, {9, 3, 0x10}, {12, 2, 0x41}, {14, 2, 0x80}, {20, 8, 0x04}});
  std::vector<u8> codes(kTableBytes);
  st_le32(codes.data(), 64);
  for (u32 i = 0; i < 64; ++i) st_le32(codes.data() + 4 + 4 * i, i);
  // The boot page, both ex-header blocks' pages, the FOTA pages, the
  // rotated partition's block-map page, the regions' head, mapping-table
  // and data blocks.
  return fuzz::ImageTable{0xB9, kGeo, s, 28, 20 * kBlock, kRegionBytes,
                          {{2, 0}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {7, 0}, {7, 1}, {7, 2}, {12, 0},
                           {14, 0}, {20, 0}, {21, 0}, {22, 0}, {25, 0}, {27, 7}},
                          {{kBlock, codes}},
                          {{}, {31}, {30, 41}, {3}}};
}

// The ex-header's 128 bytes as the image stores them from main byte 1948 of
// a block: 100 on page 0, the rest from page 1's first byte.
void ExHeader(fuzz::ImageTable& t, size_t block, const uint8_t* at) {
  const size_t head = 2048 - kExAddr;
  t.fixed.push_back({block * kBlock + kExAddr, std::vector<u8>(at, at + head)});
  t.fixed.push_back({block * kBlock + kPage, std::vector<u8>(at + head, at + kExBytes)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ImageTable t = Table();
  static const std::vector<u8> valid_codes = t.fixed[0].second;
  t.fixed.resize(1);
  t.fixed[0].second = valid_codes;
  const uint8_t* const codes = data + std::min(size, kRegionBytes);
  if (size >= kRegionBytes + kTableBytes) t.fixed[0].second.assign(codes, codes + kTableBytes);
  if (size >= kRest)
    for (size_t b : {3, 4}) ExHeader(t, b, codes + kTableBytes);
  for (size_t b = 21; b < 28 && kRest + (b - 21) * kRegionBytes < size; ++b) {
    const size_t at = kRest + (b - 21) * kRegionBytes;
    t.fixed.push_back({b * kBlock, std::vector<u8>(data + at, data + std::min(size, at + kRegionBytes))});
  }
  fuzz::RunImageTable(t, data, size);
  return 0;
}
