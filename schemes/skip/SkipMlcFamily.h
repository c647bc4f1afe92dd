// The skip schemes for multi-level-cell devices that leave some pages of the
// image unprogrammed, so that they stay erased on the device. Blocks are laid
// out by the plain skip from block 0 (SkipWithStart); a page is left out by
// handing the engine one null buffer for all sockets, which makes program and
// verify pass the page by on every socket. Reading is not affected: the base
// PageDataGetRead hands out the window position of every page.
#pragma once
#include <cstddef>

#include "schemes/skip/SkipFamily.h"

namespace skipfamily {

// Pages of one logical block that a fixed-page scheme never programs.
struct PageList {
  u32 block;          // the logical block the list applies to
  const u32* pages;   // page numbers; those at or past the block's page count never apply
  size_t count;
};

// The page rule of the fixed-page schemes: all four buffers become null when
// blk is the list's logical block and page is one of its pages, whatever the
// page's data. Other pages keep what the caller handed out.
inline void LeaveOutListedPage(const PageList& list, u32 blk, u32 page, u8* data[4]) {
  if (blk != list.block) return;
  for (size_t i = 0; i < list.count; ++i) {
    if (list.pages[i] != page) continue;
    for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    return;
  }
}

inline constexpr u32 kMlcPages[] = {2, 3, 4, 5, 126, 127};
inline constexpr u32 kMlc2Pages[] = {4, 5, 6, 7, 8, 9, 126, 127};
// BBMgr_Skip_MLC's pages of logical block 0.
inline constexpr PageList kMlcList = {0, kMlcPages, sizeof kMlcPages / sizeof kMlcPages[0]};
// The pages of logical block 0 that BBMgr_Skip_MLC2, _MLC4 and _MLC5 share.
inline constexpr PageList kMlc2List = {0, kMlc2Pages, sizeof kMlc2Pages / sizeof kMlc2Pages[0]};

// A skip scheme that leaves out the pages of List. The scheme's class adds
// its construct function and its destructor's trace line.
template <const char* File, const PageList& List>
class SkipFixedPages : public SkipWithStart<File> {
 public:
  using SkipWithStart<File>::SkipWithStart;

  void PageDataGet(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    LeaveOutListedPage(List, blk, page, data);
  }
};

}  // namespace skipfamily
