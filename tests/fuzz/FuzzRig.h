// What the fuzz targets share: the scheme rig driven outside a test, over an
// image that carries the fuzzer's bytes where a scheme reads a table, and a
// private scratch directory for the targets that read files.
//
// A target passes when the scheme or the parser turns every input into its
// own answer (an error it raises, a refusal it reports); a crash, a sanitizer
// report, a hang or a huge allocation is what the fuzzer looks for.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/schemes/kit/SchemeRig.h"

namespace fuzz {

using Settings = std::vector<std::pair<std::string, u32>>;

// The MediaTek WCT schemes' partition settings: "Max Partitions", then per
// partition from 0 its "MTK Partition %d Start", "Size" and "Attribute"
// from (start, size, attribute), and "Max Blks" 0.
inline void WctPartitions(Settings& s, const std::vector<std::array<u32, 3>>& parts) {
  s.push_back({"Max Partitions", (u32)parts.size()});
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string n = "MTK Partition " + std::to_string(i) + " ";
    s.push_back({n + "Start", parts[i][0]});
    s.push_back({n + "Size", parts[i][1]});
    s.push_back({n + "Attribute", parts[i][2]});
    s.push_back({n + "Max Blks", 0});
  }
}

// A scheme that reads a table out of the customer's image.
struct ImageTable {
  u32 id;                 // "Bad block handling type"
  bbmtest::Geometry geo;  // the device the scheme is made for
  Settings settings;      // what the scheme needs besides the table
  u32 image_blocks;       // blocks of image around the table
  size_t offset;          // the fuzzer's bytes go here into the image...
  size_t max_bytes;       // ...and no more of them than this
  // (logical block, page) asked for after the power-up series.
  std::vector<std::pair<u32, u32>> pages;
  // Other tables the scheme needs whole, put into the image first: (offset,
  // bytes).
  std::vector<std::pair<size_t, std::vector<u8>>> fixed = {};
  // The blocks each socket lists as bad at power-up (none by default): the
  // scheme's replacement paths then run on what the table names.
  std::vector<u32> bad[4] = {};
  // Bytes the host pads the image to (0: this build's device).
  u64 device_bytes = 0;
  // Blocks from 0 of the page window the pages are asked through (0: the
  // whole image): a large image then costs no window of its size.
  u32 window_blocks = 0;
};

// Builds the image (a pattern, the fuzzer's bytes at the table's place),
// constructs and initialises the scheme and, when it takes the table, runs
// the power-up series with the table's bad blocks and asks for the pages.
// Everything the scheme took is freed before the next input.
void RunImageTable(const ImageTable& t, const uint8_t* data, size_t size);

// A scheme that reads its own table back from the devices at power-up.
struct DeviceTable {
  u32 id;             // "Bad block handling type"
  Settings settings;  // what the scheme needs besides the table
  // (block, page) of the device pages the fuzzer's bytes go on, one page's
  // worth each in turn (a short input leaves the rest of a page erased, the
  // pages after it untouched), the same on every socket.
  std::vector<std::pair<u32, u32>> pages;
  // Logical blocks programmed after the power-up (the device erased first):
  // a few, enough for the map the table gave to place data.
  u32 program_blocks;
  // Bytes of the input each page takes (0: a page's worth) and where on the
  // page they go, the rest of the page erased: for marks a scan reads at
  // one place of many pages.
  u32 part_bytes = 0;
  u32 part_at = 0;
};

// A whole job on the small job device (64 blocks of 8 pages, four sockets,
// no factory marks): Initialize, the fuzzer's bytes on the pages, the
// power-up and, when it leaves a socket, erase and program. The engine,
// the pool and the host's memory are checked empty after each input (a
// leak aborts).
void RunDeviceTable(const DeviceTable& t, const uint8_t* data, size_t size);

// A directory of this process's own, made on first use.
const std::string& ScratchDir();
// Writes bytes to path (truncating); false when it cannot.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size);

}  // namespace fuzz
