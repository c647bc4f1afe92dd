// The image header block the UBI image schemes read, written for the tests:
// the partition count at byte 4, from byte 512 each partition's logical
// start and size and physical start and size (16 bytes each), and from byte
// 752 its UBI flag (one byte each).
#pragma once
#include <vector>

#include "platform/types.h"

namespace ubitest {

struct Part {
  u32 lstart, lsize, pstart, psize;
  bool ubi;
};

inline void Le32(u8* p, u32 v) {
  for (int k = 0; k < 4; ++k) p[k] = (u8)(v >> (8 * k));
}

// Writes the header of parts into the first page of img (the rest of the
// block as the caller left it).
inline void WriteHeader(std::vector<u8>& img, const std::vector<Part>& parts) {
  Le32(&img[4], (u32)parts.size());
  for (u32 i = 0; i < parts.size(); ++i) {
    Le32(&img[512 + 16 * i], parts[i].lstart);
    Le32(&img[516 + 16 * i], parts[i].lsize);
    Le32(&img[520 + 16 * i], parts[i].pstart);
    Le32(&img[524 + 16 * i], parts[i].psize);
    img[752 + i] = parts[i].ubi ? 1 : 0;
  }
}

}  // namespace ubitest
