/*
 * Answers the engine's bad-block questions from one static set of values that a test fills in, and
 * keeps in the same set what the engine hands back. Register adds Query to the scheme registry,
 * and Query passes on Construct, which builds the scheme object. As the set is static, its values
 * stay until a test overwrites them.
 */
#include "tests/engine/TestScheme.h"

namespace enginetest {

TestSchemeAnswers TestScheme::answers;

namespace {
bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  return BadBlockMgr::AnswerSchemeQuery(q, answer, "Engine test scheme", kTestSchemeId,
                                        "TestScheme.cpp", &TestScheme::Construct);
}
}  // namespace

int TestScheme::BB_MarkQueryPage(int, int, int& page, u16* values, u16* masks) {
  page = answers.mark_query_page;
  for (u32 k = 0; k < m_page_sz_words; ++k) {
    values[k] = 0xFFFF;
    masks[k] = 0xFF00;
  }
  return 0;
}

int TestScheme::BB_MarkAnalyzePageResult(int, int, u16*) {
  ++answers.mark_analyzed;
  return 0;
}

int TestScheme::BB_TableQueryPage(int idx, int& blk, int& page) {
  blk = answers.table_pages[idx].first;
  page = answers.table_pages[idx].second;
  return 0;
}

int TestScheme::BB_TableAnalyzeResult(int, u16** data) {
  std::vector<u16> w;
  for (int n = 0; n < 4; ++n) w.insert(w.end(), {data[n][0], data[n][1]});
  answers.table_words.push_back(w);
  return 1;
}

int TestScheme::GetBlocksToMarkBad(int* counts, u32** lists, u8*, int*) {
  // With 2, counts and lists stay untouched. Otherwise lists[0] points into the vector's own
  // storage, so the vector must not be resized while the caller reads it.
  if (answers.mark_bad_result != 2) {
    counts[0] = (int)answers.mark_bad_list.size();
    lists[0] = answers.mark_bad_list.data();
  }
  return answers.mark_bad_result;
}

void TestScheme::CleanUpGetBlocksToMarkBad(int* counts, u32** lists) {
  for (int n = 0; n < 4; ++n) {
    counts[n] = 0;
    lists[n] = nullptr;
  }
}

void TestScheme::Register() {
  RegisterSchemeOnce<&Query>();
}

}  // namespace enginetest
