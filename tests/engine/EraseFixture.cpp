/*
 * Supports erase and bad-block marking tests with a skip scheme whose answers a test can override,
 * and with helpers that prepare devices and inspect them afterwards. The scheme falls back on
 * BBMgr_Skip and records some of its calls in one static knobs object, which the test and the
 * scheme share. A test sets knobs and queues page fills, selects the scheme, then calls
 * StartPowered before it runs an operation.
 */
#include "tests/engine/EraseFixture.h"

#include <algorithm>

#include "sim/Rtos.h"
#include "tests/engine/TestScheme.h"

namespace enginetest {

// Static because the scheme object is built through a registered function, which gives the test no
// instance to configure.
MarkEraseKnobs MarkEraseScheme::knobs;

namespace {

BadBlockMgr* ConstructTestScheme(BadBlockMgr::BB_SCHEME_PARAMS* p) {
  return BadBlockMgr::ConstructScheme<MarkEraseScheme>(p);
}

bool QueryTestScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  return BadBlockMgr::AnswerSchemeQuery(q, answer, "Erase test scheme", kMarkEraseSchemeId,
                                        "EraseFixture", &ConstructTestScheme);
}

}  // namespace

void MarkEraseScheme::Register() {
  RegisterSchemeOnce<&QueryTestScheme>();
}

void MarkEraseScheme::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (knobs.phys_offset.empty()) {
    BBMgr_Skip::BlockNumTranslate(logical, phys);
    return;
  }
  // The sum is signed, so an offset of -1 maps logical 10 to physical 9. With offsets set, the
  // skip translation is bypassed for all four sockets.
  for (int s = 0; s < 4; ++s) phys[s] = (u32)((int)logical + knobs.phys_offset[s]);
}

u32 MarkEraseScheme::NumBlocksProgGet() {
  return knobs.prog_blocks ? knobs.prog_blocks : BBMgr_Skip::NumBlocksProgGet();
}

int MarkEraseScheme::ReportBadBlock(u16 socket_mask, u32 blk) {
  knobs.reports.push_back({socket_mask, blk});
  return BBMgr_Skip::ReportBadBlock(socket_mask, blk);
}

void MarkEraseScheme::NewDevicesNotify() {
  ++knobs.new_devices;
  BBMgr_Skip::NewDevicesNotify();
}

int MarkEraseScheme::BadBlocksReadNotify() {
  // The base class handles the notification even when a nonzero knob then replaces its result.
  const int r = BBMgr_Skip::BadBlocksReadNotify();
  return knobs.read_notify ? knobs.read_notify : r;
}

int MarkEraseScheme::GetBlocksToMarkBad(int* counts, u32** lists, u8* page, int* pages) {
  // Result 2 returns before any output is touched, so the caller's counts, lists and page stay as
  // they were.
  if (knobs.mark_result == 2) return 2;
  for (int s = 0; s < 4; ++s) {
    const std::vector<u32>& l = knobs.mark_lists[s];
    // At most 8 blocks per socket are handed out; the pointers refer to storage in the scheme,
    // which the next call overwrites.
    counts[s] = (int)std::min<size_t>(l.size(), 8);
    std::copy(l.begin(), l.begin() + counts[s], m_lists[s]);
    lists[s] = m_lists[s];
  }
  for (const auto& pb : knobs.mark_page_bytes) page[pb.first] = pb.second;
  *pages = knobs.mark_pages;
  return knobs.mark_result;
}

void MarkEraseScheme::CleanUpGetBlocksToMarkBad(int* counts, u32** lists) {
  for (int s = 0; s < 4; ++s) {
    counts[s] = 0;
    lists[s] = nullptr;
  }
}

// Knobs outlive a test, so they are reset here, before the test body can set its own.
MarkEraseTest::MarkEraseTest() { MarkEraseScheme::knobs = MarkEraseKnobs(); }

void MarkEraseTest::UseMarkEraseScheme() {
  MarkEraseScheme::Register();
  Set("Bad block handling type", kMarkEraseSchemeId);
}

void MarkEraseTest::StartPowered() {
  StartJob();
  // Queued fills need the devices that exist after StartJob, and must be in place before PowerUp
  // runs.
  for (const PendingFill& f : m_fills) Fill(f.dut, f.block, f.page, f.value);
  m_fills.clear();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
}

void MarkEraseTest::Fill(int dut, u32 block, u32 page, u8 value) {
  if (!m_prog) {
    m_fills.push_back({dut, block, page, value});
    return;
  }
  sim::NandDevice* d = prog().Device(dut);
  const u32 ppb = d->Geometry().pages_per_block;
  d->Poke(block * ppb + page, 0, std::vector<u8>(16, value));
}

sim::OpResult MarkEraseTest::Do(void (StdNand::*member)(), AlgorithmTypes::DEV_OP_E op) {
  // The local copy lets the lambda capture the engine pointer by value instead of this.
  StdNand* e = eng;
  return Run(
      [e, member] {
        (e->*member)();
        return 0;
      },
      op);
}

sim::OpResult MarkEraseTest::Erase() {
  return Run([&] { return static_cast<FlashAlg*>(eng)->Erase(); }, AlgorithmTypes::ERASE);
}

std::vector<std::string> MarkEraseTest::Written(int dut, u32 block) {
  std::vector<std::string> v;
  sim::NandDevice& d = Dev(dut);
  const u32 ppb = d.Geometry().pages_per_block;
  for (u32 p = 0; p < ppb; ++p) {
    const u32 page = block * ppb + p;
    if (!d.Programmed(page)) continue;
    const std::vector<u8> data = d.ReadPage(page);
    // A page programmed with nothing but 0xFF is not counted as written.
    if (std::any_of(data.begin(), data.end(), [](u8 b) { return b != 0xFF; }))
      v.push_back("DUT" + std::to_string(dut + 1) + " blk " + std::to_string(block) + " page " +
                  std::to_string(p));
  }
  return v;
}

std::vector<int> MarkEraseTest::DebugAll(const std::string& text) {
  std::vector<int> v;
  // Searching again from i + 1 finds the next match, until a negative index ends the loop.
  for (int i = DebugIndex(text); i >= 0; i = DebugIndex(text, i + 1)) v.push_back(i);
  return v;
}

}  // namespace enginetest
