// A skip scheme for engine tests whose answers the test sets: registered
// under the id kTestSchemeId, selected with "Bad block handling type".
#pragma once
#include <utility>
#include <vector>

#include "bbm/BBMgr_Skip.h"

namespace enginetest {

constexpr u32 kTestSchemeId = 0x7F01;

struct TestSchemeAnswers {
  int style = 0;            // BB_QueryStyle
  u32 pre_prog_blocks = 0;  // GetNumBlocksPreProg
  bool disturb_blank = false;  // BBMDisturbBlankCheck
  u8 on_chip_ecc = 0;       // QueryExpOnChipECCState, every block

  // The bad-block scan.
  u16* special_table = nullptr;  // HasSpecialBBmark / GetSpecialBBmark when given
  int bad_block_info = 0;        // BB_GetBadBlockInfo
  int mark_pages = 0;            // BB_MarkGetNumPages
  int mark_query_page = 0;       // the page BB_MarkQueryPage names
  int mark_analyzed = 0;         // BB_MarkAnalyzePageResult calls, counted
  // GetBlocksToMarkBad: 2 names none; otherwise socket 0 gets mark_bad_list.
  int mark_bad_result = 2;
  std::vector<u32> mark_bad_list;
  // The table style: the pages BB_TableQueryPage names, {block, page}, and
  // the first two words of each socket's buffer at every BB_TableAnalyzeResult.
  std::vector<std::pair<int, int>> table_pages;
  std::vector<std::vector<u16>> table_words;
};

// Adds a test scheme's query function to the registry, once per process.
template <BadBlockMgr::BB_QUERY_FP Q>
void RegisterSchemeOnce() {
  static const int added = BadBlockMgr::AddBBScheme(Q);
  (void)added;
}

class TestScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<TestScheme>(p); }
  // Adds the scheme to the registry once per process.
  static void Register();
  static TestSchemeAnswers answers;

  int BB_QueryStyle() override { return answers.style; }
  u32 GetNumBlocksPreProg() override { return answers.pre_prog_blocks; }
  bool BBMDisturbBlankCheck() override { return answers.disturb_blank; }
  u8 QueryExpOnChipECCState(int) override { return answers.on_chip_ecc; }

  bool HasSpecialBBmark() override { return answers.special_table != nullptr; }
  u16* GetSpecialBBmark() override { return answers.special_table; }
  int BB_GetBadBlockInfo(u8*) override { return answers.bad_block_info; }
  int BB_MarkGetNumPages(int) override { return answers.mark_pages; }
  int BB_MarkQueryPage(int, int, int& page, u16*, u16*) override;
  int BB_MarkAnalyzePageResult(int, int, u16*) override;
  int BB_TableGetNumPages() override { return (int)answers.table_pages.size(); }
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int idx, u16** data) override;
  int GetBlocksToMarkBad(int* counts, u32** lists, u8* page, int* pages) override;
  void CleanUpGetBlocksToMarkBad(int* counts, u32** lists) override;
};

}  // namespace enginetest
