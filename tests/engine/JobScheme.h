// A skip scheme for the job tests whose page data, lengths, ranges,
// allowances and marking answers the test sets: registered under the id
// kJobSchemeId, selected with "Bad block handling type". Unset hooks keep
// the Skip answers.
#pragma once
#include <functional>
#include <vector>

#include "bbm/BBMgr_Skip.h"

namespace enginetest {

constexpr u32 kJobSchemeId = 0x7F02;

struct JobSchemeHooks {
  // Called after the base PageDataGet filled mode and data.
  std::function<void(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4])> page_data;
  // Called after the base PageDataGetRead filled dst.
  std::function<void(u32 blk, u32 page, u8*& dst)> page_read;
  u32 words_read = 0;        // NumWordsReadPerPageGet; 0 = Skip's
  u32 read_blocks = 0;       // NumBlocksReadGet; 0 = Skip's
  u32 per_page = 0xFFFFFFFFu;      // ErrorBitsAllowedPerPage
  u32 block_budget = 0xFFFFFFFFu;  // TotallyErrorBitsAllowedInBlock
  int mark_result = 2;       // GetBlocksToMarkBad
  std::vector<u32> mark_blocks[4];  // its lists (result 0 or 1)
  int mark_pages = 1;        // pages of the mark page written
  int notified = 0;          // NewImageDataNotify calls
  bool disturb_blank = false;  // BBMDisturbBlankCheck
};

class JobScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<JobScheme>(p); }
  // Adds the scheme to the registry once per process.
  static void Register();
  static JobSchemeHooks hooks;

  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  u32 NumWordsReadPerPageGet(u32 blk, u32 page) override;
  u32 NumBlocksReadGet() override;
  u32 ErrorBitsAllowedPerPage(int) override { return hooks.per_page; }
  u32 TotallyErrorBitsAllowedInBlock(int) override { return hooks.block_budget; }
  void NewImageDataNotify() override { ++hooks.notified; }
  bool BBMDisturbBlankCheck() override { return hooks.disturb_blank; }
  int GetBlocksToMarkBad(int* counts, u32** lists, u8* page, int* pages) override;
  void CleanUpGetBlocksToMarkBad(int* counts, u32** lists) override;
};

}  // namespace enginetest
