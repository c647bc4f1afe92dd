#include "tests/engine/JobScheme.h"

#include <cstring>

#include "tests/engine/TestScheme.h"

namespace enginetest {

JobSchemeHooks JobScheme::hooks;

namespace {
bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  return BadBlockMgr::AnswerSchemeQuery(q, answer, "Job test scheme", kJobSchemeId, "JobScheme.cpp",
                                        &JobScheme::Construct);
}
}  // namespace

void JobScheme::Register() {
  RegisterSchemeOnce<&Query>();
}

void JobScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                            ImagePageInfo& impi) {
  BBMgr_Skip::PageDataGet(blk, page, mode, data, impi);
  if (hooks.page_data) hooks.page_data(blk, page, mode, data);
}

void JobScheme::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  BBMgr_Skip::PageDataGetRead(blk, page, dst, impi);
  if (hooks.page_read) hooks.page_read(blk, page, dst);
}

u32 JobScheme::NumWordsReadPerPageGet(u32 blk, u32 page) {
  return hooks.words_read ? hooks.words_read : BBMgr_Skip::NumWordsReadPerPageGet(blk, page);
}

u32 JobScheme::NumBlocksReadGet() {
  return hooks.read_blocks ? hooks.read_blocks : BBMgr_Skip::NumBlocksReadGet();
}

int JobScheme::GetBlocksToMarkBad(int* counts, u32** lists, u8* page, int* pages) {
  if (hooks.mark_result == 2) return 2;
  for (int s = 0; s < 4; ++s) {
    counts[s] = (int)hooks.mark_blocks[s].size();
    lists[s] = hooks.mark_blocks[s].empty() ? nullptr : hooks.mark_blocks[s].data();
  }
  memset(page + 2048, 0x00, 64);
  *pages = hooks.mark_pages;
  return hooks.mark_result;
}

void JobScheme::CleanUpGetBlocksToMarkBad(int* counts, u32** lists) {
  for (int s = 0; s < 4; ++s) {
    counts[s] = 0;
    lists[s] = nullptr;
  }
}

}  // namespace enginetest
