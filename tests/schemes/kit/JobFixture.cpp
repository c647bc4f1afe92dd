/*
 * Builds the inputs of a whole job, runs its operations and compares the devices with what was
 * expected. The set-up methods only change cfg and rec or store a before_initialize hook, so they
 * have to come before the job starts. The operations then go through the host's paged windows into
 * the engine, while the checkers read the simulated devices directly. Both sides address pages by
 * Row(), with logical blocks for the image and physical blocks for a device.
 */
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {

u32 JobTest::PageBytes() const {
  // The record sizes count bus words, so 2048 + 64 is 2112 bytes on an 8-bit bus and 4224 on a
  // 16-bit one.
  return (rec.params.mainarea_sz + rec.params.spare_sz) * (rec.parms.data_width == 16 ? 2 : 1);
}

void JobTest::MakeImage(u32 blocks) {
  const u32 page_bytes = PageBytes();
  const u32 main_bytes = rec.params.mainarea_sz * (rec.parms.data_width == 16 ? 2 : 1);
  const u64 size = (u64)blocks * Pages() * page_bytes;
  std::vector<u8>& img = cfg.host.image;
  img.resize(size);
  for (u64 i = 0; i < size; ++i) {
    const u64 row = i / page_bytes;
    // i * 7 alone repeats every 256 bytes; the row term and i >> 11 shift the pattern between
    // pages and 2048-byte stretches. With 2112-byte pages, the first byte of row 1 is i = 2112:
    // 14784 + 13 + 1 = 14798, stored as 0xCE.
    img[i] = i - row * page_bytes < main_bytes ? (u8)(i * 7 + row * 13 + (i >> 11)) : 0xFF;
  }
}

void JobTest::PoweredJob() {
  // An image made earlier is kept, which lets a test choose a shorter one before calling this.
  if (cfg.host.image.empty()) MakeImage();
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
}

namespace {
sim::OpResult Paged(sim::Host& h, AlgorithmTypes::DEV_OP_E op, u32 first, u32 count,
                    const std::function<int(ImagePageInfo&)>& fn) {
  std::vector<sim::OpResult> rs = h.RunPaged(op, first, count, fn);
  // Only the last result is passed on; with no results at all the caller gets a default OpResult.
  return rs.empty() ? sim::OpResult() : rs.back();
}
}  // namespace

sim::OpResult JobTest::Program(u32 first, u32 count) {
  return Paged(host(), AlgorithmTypes::PROGRAM, first, count,
               [&](ImagePageInfo& w) { return eng->Program(w); });
}

sim::OpResult JobTest::Verify(u32 first, u32 count, AlgorithmTypes::DEV_OP_E op) {
  return Paged(host(), op, first, count, [&](ImagePageInfo& w) { return eng->Verify(w); });
}

sim::OpResult JobTest::Read(u32 first, u32 count) {
  return Paged(host(), AlgorithmTypes::READ, first, count,
               [&](ImagePageInfo& w) { return eng->Read(w); });
}

std::vector<u8> JobTest::ImagePage(u32 block, u32 page) {
  const u32 page_bytes = PageBytes();
  const u64 off = (u64)Row(block, page) * page_bytes;
  const std::vector<u8>& img = host().Image();
  std::vector<u8> v(page_bytes, 0xFF);
  // Bytes beyond the end of a shortened image stay 0xFF, matching the host's padding.
  for (u32 i = 0; i < page_bytes && off + i < img.size(); ++i) v[i] = img[off + i];
  return v;
}

std::vector<u8> JobTest::DevicePage(int dut, u32 block, u32 page) {
  return prog().Device(dut)->ReadPage(Row(block, page));
}

bool JobTest::Programmed(int dut, u32 block, u32 page) {
  return prog().Device(dut)->Programmed(Row(block, page));
}

::testing::AssertionResult JobTest::Holds(int dut, u32 logical, u32 phys) {
  // Vector comparison covers the whole page, spare bytes included, and also fails when the lengths
  // differ.
  for (u32 p = 0; p < Pages(); ++p)
    if (DevicePage(dut, phys, p) != ImagePage(logical, p))
      return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block " << phys << " page "
                                           << p << " does not hold image block " << logical;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult JobTest::Untouched(int dut, u32 phys) {
  // Counts program operations instead of looking at the contents, since programming 0xFF would
  // leave an erased page looking the same.
  for (u32 p = 0; p < Pages(); ++p)
    if (prog().Device(dut)->ProgramsOf(Row(phys, p)) != 0)
      return ::testing::AssertionFailure()
             << "DUT " << dut + 1 << " block " << phys << " page " << p << " was programmed";
  return ::testing::AssertionSuccess();
}

sim::OpResult JobTest::Erase() {
  return Run([&] { return eng->Erase(); }, AlgorithmTypes::ERASE);
}

// A failed ASSERT returns from this function, so no later step runs on a device whose earlier step
// failed.
void JobTest::EraseProgramVerify(u32 count) {
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  r = Program(0, count);
  ASSERT_TRUE(r.ok()) << "program: " << r.Describe();
  r = Verify(0, count);
  ASSERT_TRUE(r.ok()) << "verify: " << r.Describe();
}

// The order matters: the image must exist before PoweredJob, which would otherwise build the
// pattern for the whole device, and the marks must be in cfg before the job starts.
void JobTest::PresetJob(u32 count) {
  NarrowMaps(0, count);
  MakeImage(count + 4);
  UseMarkedPreset();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(count);
}

namespace {
// The image ranges of a geometry's blocks, kept for the life of the process
// (the host and the engine hold the pointer).
const DEVSECTORS* SectorsFor(u32 blocks, u32 block_bytes) {
  // Map nodes do not move when other geometries are added, and each vector is filled just once, so
  // pointers handed out earlier stay valid.
  static std::map<std::pair<u32, u32>, std::vector<DEVSECTORS>> kept;
  std::vector<DEVSECTORS>& v = kept[{blocks, block_bytes}];
  // Range ends are inclusive: with blocks of 16896 bytes, block 0 is 0 to 16895 and block 1 starts
  // at 16896.
  if (v.empty())
    for (u32 i = 0; i < blocks; ++i) v.push_back(DEVSECTORS{i * block_bytes, i * block_bytes + block_bytes - 1});
  return v.data();
}
}  // namespace

void JobTest::UseGeometry(const bbmtest::Geometry& g) {
  for (sim::SocketConfig& s : cfg.sockets) {
    sim::NandGeometry& d = s.geometry;
    d.blocks_per_die = g.blocks;
    d.pages_per_block = g.pages;
    d.main_words = g.main_words;
    d.spare_words = g.spare_words;
    d.bus_width = g.bus_width;
    d.col_cycles = d.SmallPage() ? 1 : 2;
    d.row_cycles = (rec.params.ale_style & 1) ? 3 : 2;
    // Two row cycles address 65536 pages. 1024 blocks of 64 pages just fit; 2048 blocks give
    // 131072 pages and need the third cycle.
    if (d.row_cycles == 2 && (u64)d.PagesPerDie() > 0x10000) d.row_cycles = 3;
  }
  rec.params.dev_blocks = g.blocks;
  rec.params.img_blocks = g.img_blocks;
  rec.params.pages_per_blk = g.pages;
  rec.params.mainarea_sz = g.main_words;
  rec.params.spare_sz = g.spare_words;
  rec.params.blk_bad_max = g.bad_max;
  rec.parms.data_width = g.bus_width;
  const u32 block_bytes = g.pages * g.PageBytes();
  rec.parms.dev_size = g.blocks * block_bytes;
  rec.parms.num_sectors = g.blocks;
  // The engine's records and the host config below share this one table, so both see the same
  // block ranges.
  rec.sects = const_cast<DEVSECTORS*>(SectorsFor(g.blocks, block_bytes));
  cfg.host.device_size = rec.parms.dev_size;
  cfg.host.sectors = rec.sects;
  cfg.host.num_sectors = g.blocks;
}

void JobTest::MarkFully(int dut, u32 block) {
  // The spare size comes from the socket's geometry, so UseGeometry has to be called before any
  // marking.
  const u32 spare = cfg.sockets[dut].geometry.SpareBytes();
  for (u32 i = 0; i < spare; ++i) Mark(dut, block, {0, 1}, 0x00, i);
}

void JobTest::MarkByte(int dut, u32 block, u32 n) { Mark(dut, block, {0}, 0x00, n); }

void JobTest::UseMarkedPreset() {
  // Drops marks set earlier, so that the preset's blocks are the only bad ones.
  for (sim::SocketConfig& s : cfg.sockets) s.factory_bad.clear();
  for (int d = 0; d < 4; ++d)
    for (u32 b : MarkedBlocks(d)) MarkFully(d, b);
}

// dut counts from 0 here, while messages print dut + 1. The last block follows the geometry: 63 on
// a device of 64 blocks.
std::vector<u32> JobTest::MarkedBlocks(int dut) const {
  switch (dut) {
    case 1: return {3};
    case 2: return {5, 17};
    case 3: return {1, cfg.sockets[3].geometry.Blocks() - 1};
    default: return {};
  }
}

void JobTest::ClearMarksOnErase(int dut) {
  cfg.sockets[dut].geometry.bad_block_erase = sim::BadBlockErase::CLEAR_MARK;
}

void JobTest::NarrowMaps(u32 first, u32 count) {
  // Runs later, hence the captures by value. There is one hook, so a later NarrowMaps or
  // SelectMaps call replaces this one. Blocks outside the range are deselected explicitly.
  before_initialize = [this, first, count] {
    for (BLOCK_MAP_E map : {BLOCK_MAP_ERASE, BLOCK_MAP_PROGRAM})
      for (u32 b = 0; b < host().MapBlocks(); ++b) host().BlockSelect(map, b, b >= first && b - first < count);
  };
}

void JobTest::SelectMaps(const std::set<u32>& program, const std::set<u32>& erase) {
  before_initialize = [this, program, erase] {
    for (u32 b = 0; b < host().MapBlocks(); ++b) {
      host().BlockSelect(BLOCK_MAP_PROGRAM, b, program.count(b) != 0);
      host().BlockSelect(BLOCK_MAP_ERASE, b, erase.count(b) != 0);
    }
  };
}

::testing::AssertionResult JobTest::HoldsLayout(int dut, const Layout& layout) {
  // Blocks missing from the layout are not checked at all.
  for (const auto& e : layout) {
    const u32 phys = e.first;
    const Content& c = e.second;
    for (u32 p = 0; p < Pages(); ++p) {
      if (c.kind == Content::UNTOUCHED) {
        if (prog().Device(dut)->ProgramsOf(Row(phys, p)) != 0)
          return ::testing::AssertionFailure()
                 << "DUT " << dut + 1 << " block " << phys << " page " << p << " was programmed";
        continue;
      }
      std::vector<u8> want;
      if (c.kind == Content::IMAGE) {
        want = ImagePage(c.img_block, p);
      } else {
        auto it = c.pages.find(p);
        // A page without given bytes is left unchecked, unlike UNTOUCHED, which demands that no
        // page was programmed.
        if (it == c.pages.end()) continue;
        want = it->second;
      }
      const std::vector<u8> got = DevicePage(dut, phys, p);
      // Compares only as many bytes as were given, so a short vector checks the start of a page.
      // If the device page is shorter than want, the message shows the missing byte as 0xffffffff.
      for (size_t i = 0; i < want.size(); ++i)
        if (i >= got.size() || got[i] != want[i])
          return ::testing::AssertionFailure()
                 << "DUT " << dut + 1 << " block " << phys << " page " << p << " byte " << i << ": 0x"
                 << std::hex << (i < got.size() ? (int)got[i] : -1) << ", want 0x" << (int)want[i]
                 << std::dec << (c.kind == Content::IMAGE ? " (image block " + std::to_string(c.img_block) + ")" : "");
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult JobTest::ReadsBack(int dut, u32 first, u32 count,
                                              const std::function<std::vector<u8>(u32, u32)>& want) {
  prog().SetReadDut(dut);
  sim::OpResult r = Read(first, count);
  // Reset before the result is looked at, so a failed read does not leave the selection on one
  // socket.
  prog().SetReadDut(-1);
  if (!r.ok()) return ::testing::AssertionFailure() << "Read from DUT " << dut + 1 << ": " << r.Describe();
  const u32 page_bytes = PageBytes();
  for (u32 l = first; l < first + count; ++l)
    for (u32 p = 0; p < Pages(); ++p) {
      std::vector<u8> w = want(l, p);
      // An empty vector means that the engine must not have written this page of the window.
      if (w.empty()) w.assign(page_bytes, 0xA5);
      const std::vector<u8> got = host().ReadBack((u64)Row(l, p) * page_bytes, page_bytes);
      for (size_t i = 0; i < w.size(); ++i)
        if (got[i] != w[i])
          return ::testing::AssertionFailure() << "read from DUT " << dut + 1 << ": logical block " << l << " page "
                                               << p << " byte " << i << ": 0x" << std::hex << (int)got[i]
                                               << ", want 0x" << (int)w[i];
    }
  return ::testing::AssertionSuccess();
}

std::vector<u32> JobTest::Listed(int s) {
  BadBlockMgr* m = StdNandPeek::m_bb_mgr_p(eng);
  std::vector<u32> v;
  for (u32 i = 0; i < m->m_num_listed[s]; ++i) v.push_back(m->m_bad_list_p[s][i].blk);
  return v;
}

JobTest::KeptDevices JobTest::KeepDevices() {
  KeptDevices k(4);
  // Stores programmed pages only, so it must run while the old programmer still exists, before
  // Stop.
  for (int d = 0; d < 4; ++d)
    for (u32 row = 0; row < Blocks() * Pages(); ++row)
      if (prog().Device(d)->Programmed(row)) k[d][row] = prog().Device(d)->ReadPage(row);
  return k;
}

void JobTest::StartJobOn(const KeptDevices& k) {
  StartJob();
  // A list with fewer than four entries leaves the remaining devices as StartJob made them.
  for (int d = 0; d < 4 && d < (int)k.size(); ++d)
    for (const auto& p : k[d]) prog().Device(d)->Poke(p.first, 0, p.second);
}

::testing::AssertionResult JobTest::KeepsFullMark(int dut, u32 block) {
  const u32 main_bytes = rec.params.mainarea_sz * (rec.parms.data_width == 16 ? 2 : 1);
  for (u32 p : {0u, 1u}) {
    const std::vector<u8> page = DevicePage(dut, block, p);
    // The spare area starts right after the main bytes, and the loop runs to the end of the page
    // that was read.
    for (u32 i = main_bytes; i < page.size(); ++i)
      if (page[i] != 0x00)
        return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block " << block << " page " << p
                                             << " spare byte " << i - main_bytes << " is 0x" << std::hex
                                             << (int)page[i];
  }
  return ::testing::AssertionSuccess();
}

u8 JobTest::FailedMask() {
  u8 m = 0;
  // Bit d stands for host socket 4 - d: if only socket 1 failed, d = 3 matches and the mask is
  // 0x08.
  for (int d = 0; d < 4; ++d)
    if (host().StateOf(4 - d) == sim::SocketState::Failed) m |= (u8)(1u << d);
  return m;
}

}  // namespace enginetest
