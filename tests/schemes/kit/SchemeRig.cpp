/*
 * Runs a bad-block scheme against a simulated host without the engine. The host is built on first
 * use from m_cfg, and Construct makes a scheme on it that is kept in m_live until Delete or Stop.
 * Schemes hold a pointer to the host, so they have to go before it does. PowerUpSeries, Translate
 * and PageData then drive the scheme, while Catch turns a HostError into a value the test can
 * check.
 */
#include "tests/schemes/kit/SchemeRig.h"

#include "frame/LM_Phapi.h"
#include "sim/AddressMap.h"

namespace bbmtest {

namespace {
// MPC8xx memory controller: BR3/OR3 place the FPGA on chip select 3.
const hw::BusAddr kImmr = 0xFA200000;
// Each chip select takes 8 bytes, BR before OR: bank 3 has BR3 at 0xFA200118 and OR3 at
// 0xFA20011C.
const hw::BusAddr kBR3 = kImmr + 0x100 + 8 * 3;
const hw::BusAddr kOR3 = kImmr + 0x104 + 8 * 3;
}  // namespace

Window::Window(const Geometry& g, u32 first, u32 count) : geo(g), first(first) {
  buf.resize((size_t)count * g.pages * g.PageBytes());
  // i * 7 alone repeats every 256 bytes; the i >> 9 term shifts the pattern per 512 bytes, so byte
  // 0 is 1 and byte 512 is 2.
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = (u8)(i * 7 + (i >> 9) + 1);
  // Widened before multiplying, since a byte offset into a large device can pass 32 bits; the low
  // and high halves below are cut from it.
  const u64 beg = (u64)first * g.pages * g.PageBytes();
  impi.beg_data_p = buf.data();
  // The end pointer is inclusive and names the last byte, so count must not be 0.
  impi.end_data_p = buf.data() + buf.size() - 1;
  impi.beg_offset_lo = (u32)beg;
  impi.beg_offset_hi = (u32)(beg >> 32);
  impi.beg_offset64 = beg;
  impi.first_sector = first;
  impi.num_sectors = count;
}

void BbmTest::SetUp() {
  m_bus.Poke(kBR3, 0xFA400001, 32);
  m_bus.Poke(kOR3, 0xFFFF0080, 32);
  SetActive(0xF);
}

void BbmTest::TearDown() { Stop(); }

void BbmTest::Stop() {
  // Newest first, and before the host is reset, because the schemes were given its address as
  // flashapi_p.
  while (!m_live.empty()) {
    m_live.back()->DeleteObj();
    m_live.pop_back();
  }
  if (m_host) m_host->EndJob();
  m_host.reset();
}

sim::Host& BbmTest::host() {
  if (!m_host) {
    m_host.reset(new RecordingHost(m_cfg));
    // LM_Phapi is pointed at the new host here, so a restart after Stop registers the replacement
    // as well.
    theLM_Phapi.LMRegisterAPI(m_host.get());
    m_host->AttachHardware(&m_sockets);
  }
  return *m_host;
}

const std::vector<FlagCall>& BbmTest::FlagCalls() {
  // Makes sure a host exists; a fresh one gives an empty list.
  host();
  return m_host->FlagCalls();
}

void BbmTest::Set(const std::string& name, u32 value) {
  m_cfg.settings[name] = value;
  // A running host keeps the settings it was built with. Stopping it makes the next host() call
  // pick up the new value, but also destroys the schemes, so pointers from Make are dead
  // afterwards.
  if (m_host) Stop();
}

void BbmTest::SetActive(u16 mask) {
  m_active = mask & 0xF;
  // The mask sits in the top four bits of the 16-bit register: 0xF is written as 0xF000.
  m_bus.Poke(sim::addr::kSocketReg, (u32)m_active << 12, 16);
}

void RigSockets::SocketStatesChanged(u8 active_mask) {
  // ANDed with the test's choice so the host cannot enable a socket the test left out: choice 0x7
  // with host mask 0xD writes 0x5000.
  m_rig.m_bus.Poke(sim::addr::kSocketReg, (u32)(m_rig.m_active & active_mask) << 12, 16);
}

BadBlockMgr::BB_SCHEME_PARAMS BbmTest::Params(u32 img_blocks) {
  BadBlockMgr::BB_SCHEME_PARAMS p{};
  p.dev_blocks = kBlocks;
  p.img_blocks = img_blocks;
  p.pages_per_blk = kPages;
  p.blk_bad_max = kBadMax;
  p.mainarea_sz = kMain;
  p.spare_sz = kSpare;
  p.flashapi_p = &host();
  p.dev_width = 8;
  return p;
}

BadBlockMgr::BB_SCHEME_PARAMS BbmTest::Params(const Geometry& g) {
  BadBlockMgr::BB_SCHEME_PARAMS p{};
  p.dev_blocks = g.blocks;
  p.img_blocks = g.img_blocks;
  p.pages_per_blk = g.pages;
  p.blk_bad_max = g.bad_max;
  p.mainarea_sz = g.main_words;
  p.spare_sz = g.spare_words;
  p.flashapi_p = &host();
  p.dev_width = g.bus_width;
  return p;
}

BadBlockMgr* BbmTest::Make(u32 id, u32 img_blocks) {
  Geometry g;
  g.img_blocks = img_blocks;
  return Make(id, g);
}

BadBlockMgr* BbmTest::Construct(u32 id, const Geometry& g) {
  auto it = m_cfg.settings.find("Bad block handling type");
  // With the same id and a live host there is no restart, so several schemes can share one host;
  // another id destroys the earlier ones.
  if (it == m_cfg.settings.end() || it->second != id || !m_host) Set("Bad block handling type", id);
  BadBlockMgr::BB_SCHEME_PARAMS p = Params(g);
  BadBlockMgr* m = BadBlockMgr::Construct(&p, nullptr);
  m_live.push_back(m);
  return m;
}

BadBlockMgr* BbmTest::MakeCaught(u32 id, const Geometry& g, Raised* raised) {
  BadBlockMgr* m = Construct(id, g);
  EXPECT_NE(m, nullptr);
  if (m == nullptr) return nullptr;
  Raised r = Catch([&] { m->Initialize(); });
  if (raised != nullptr)
    *raised = r;
  else
    EXPECT_FALSE(r.raised) << r.text;
  return m;
}

BadBlockMgr* BbmTest::Make(u32 id, const Geometry& g) {
  BadBlockMgr* m = Construct(id, g);
  m->Initialize();
  return m;
}

int BbmTest::PowerUpSeries(BadBlockMgr* m, const std::vector<u32> (&bad)[4]) {
  // The map merges a block that is bad on several sockets into one mask and yields blocks in
  // ascending order: block 10 bad on sockets 1 and 2 becomes one report with mask 0x6.
  std::map<u32, u16> masks;
  for (int s = 0; s < 4; ++s)
    for (u32 b : bad[s]) masks[b] |= (u16)(1u << s);
  m->NewDevicesNotify();
  for (const auto& e : masks)
    if (m->ReportBadBlock(e.second, e.first) != 0) return -1;
  // Blocks past the device's end are still reported above, but have no entry in this array.
  std::vector<u8> info(m->m_dev_blocks, 0);
  for (const auto& e : masks)
    if (e.first < info.size()) info[e.first] = (u8)e.second;
  m->ReportBackBadBlock(info.data());
  m->PostBadBlockInfo();
  return m->BadBlocksReadNotify();
}

BbmTest::Placed BbmTest::Translate(BadBlockMgr* m, u32 logical) {
  Placed p;
  // If the call raises, entries of phys it had not yet written stay 0, so check error first.
  p.error = Catch([&] { m->BlockNumTranslate(logical, p.phys); });
  return p;
}

size_t BbmTest::Delete(BadBlockMgr* m) {
  auto it = std::find(m_live.begin(), m_live.end(), m);
  // Taken off the list first, or Stop would delete the scheme a second time.
  if (it != m_live.end()) m_live.erase(it);
  m->DeleteObj();
  return host().LiveBlocks();
}

void BbmTest::Report(BadBlockMgr* m, const std::vector<std::pair<u16, u32>>& bad) {
  m->NewDevicesNotify();
  for (const auto& b : bad) EXPECT_EQ(m->ReportBadBlock(b.first, b.second), 0);
}

std::vector<std::string> BbmTest::EventLog() { return host().EventLog(); }

std::vector<FailCall> BbmTest::Fails() {
  std::vector<FailCall> v;
  for (const auto& f : host().SocketsFailCalls()) v.push_back({(int)f.op, f.mask, f.addr, f.value});
  return v;
}

int BbmTest::PoolLive() const { return LM_Phapi::pPSCurPtrNum; }

BbmTest::Delivered BbmTest::PageData(BadBlockMgr* m, Window& w, u32 blk, u32 page) {
  Delivered d;
  m->PageDataGet(blk, page, d.mode, d.data, w.impi);
  return d;
}

// Takes HostError only; other exceptions pass through to the caller.
Raised BbmTest::Catch(const std::function<void()>& fn) {
  Raised r;
  try {
    fn();
  } catch (HostError& e) {
    r.raised = true;
    r.code = e.code;
    r.line = e.line;
    r.file = e.file;
    r.text = e.text;
  }
  return r;
}

u32 BbmTest::RefusedAllocations(u32 id, const Geometry& g, const std::string& text,
                                const std::string& file) {
  u32 n = 1;
  for (;; ++n) {
    Config().alloc_fail_at = n;
    // The restart applies the new alloc_fail_at and clears earlier schemes, so pool_before is
    // counted without them.
    Stop();
    const int pool_before = PoolLive();
    BadBlockMgr* m = Construct(id, g);
    // Initialize is caught here rather than through MakeCaught, because the run that raises
    // nothing is what ends the loop.
    const Raised r = Catch([&] { m->Initialize(); });
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), pool_before) << n;
    // The first run without an error is one past the last allocation: if Initialize takes 5, runs
    // 1 to 5 raise, run 6 passes and 5 is returned. The leak checks above cover that run too.
    if (!r.raised) break;
    EXPECT_EQ(r.code, 553u) << n;
    EXPECT_EQ(r.text, text) << n;
    EXPECT_EQ(r.file, file) << n;
  }
  Config().alloc_fail_at = 0;
  // Drops the host built with the last refusal number, so the next one starts from the value just
  // reset.
  Stop();
  return n - 1;
}

}  // namespace bbmtest
