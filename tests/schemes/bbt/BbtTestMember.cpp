/*
 * Supplies the framework with the test member's description, its registry query and its table
 * page, so that table read-back can be tested without a real scheme.
 */
#include "tests/schemes/bbt/BbtTestMember.h"

#include "tests/engine/TestScheme.h"

namespace bbttest {

std::vector<std::array<u32, 3>> BBMgr_GMPF_TestMember::own_blocks;

namespace {

const GmpfBbtMember kMember = {kTestMemberFile, "BBMgr_GMPF_TestMember was built on %s %s    Bbt-P?:%d dbg:%d",
                               GmpfBbtMember::PAGE_LINE_ALWAYS, false, nullptr};

bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  return BadBlockMgr::AnswerSchemeQuery(q, answer, "GMPF test member", kTestMemberId, kTestMemberFile,
                                        BBMgr_GMPF_TestMember::Construct);
}

}  // namespace

void BBMgr_GMPF_TestMember::Register() { enginetest::RegisterSchemeOnce<&Query>(); }

const GmpfBbtMember& BBMgr_GMPF_TestMember::Member() const { return kMember; }

void BBMgr_GMPF_TestMember::TablePageBuild(u32 s, u32 blk) {
  u8* page = m_pTableBuf[s].get();
  Bbt0Table::MarkList(page, m_page_sz_bytes, m_bad_list_p[s], m_num_listed[s], Bbt0Table::FirstUnitPosition);
  // The marker goes right behind the 512 table bytes. Its flag is false only for the device's last
  // block, so that block gets a different signature from the others.
  Bbt0Table::MarkerWrite(page + 512, blk != m_dev_blocks - 1, 2);
}

}  // namespace bbttest
