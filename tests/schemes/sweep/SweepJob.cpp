#include "tests/schemes/sweep/SweepTable.h"

#include <algorithm>
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "tests/schemes/kit/SmallLayout.h"

namespace sweep {

const char* KindName(Kind k) {
  switch (k) {
    case Kind::STANDARD: return "standard";
    case Kind::ACCELERATED: return "accelerated";
    case Kind::SUPER_BOOST: return "Super-Boost";
  }
  return "?";
}

std::vector<RowRef> Refs(const std::vector<SweepRow>& table) {
  std::vector<RowRef> refs;
  for (const SweepRow& r : table) refs.push_back(&r);
  return refs;
}

const std::vector<SweepRow>& AllRows() {
  static const std::vector<SweepRow> table = [] {
    std::vector<SweepRow> all;
    for (auto rows : {RowsSkip, RowsPartition, RowsBbt, RowsReservoir, RowsReserved, RowsMediatek})
      for (SweepRow& r : rows()) all.push_back(std::move(r));
    const std::vector<u32> order = RegistryIds();
    auto rank = [&](u32 id) {
      return std::find(order.begin(), order.end(), id) - order.begin();
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](const SweepRow& a, const SweepRow& b) { return rank(a.id) < rank(b.id); });
    return all;
  }();
  return table;
}

std::vector<u32> RegistryIds() {
  std::vector<u32> ids;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    void* a = nullptr;
    if (BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID, &a))
      ids.push_back(static_cast<u32>(reinterpret_cast<uintptr_t>(a)));
  }
  return ids;
}

std::string RowName(const SweepRow& r) {
  char id[16];
  snprintf(id, sizeof id, "%X", static_cast<unsigned>(r.id));
  return std::string("Id") + id + "_" + r.name;
}

BadSet DrawBad(const SweepRow& r, u32 blocks, u32 job_blocks, u32 seed) {
  BadSet bad;
  for (const std::vector<u32>& f : r.fixed_bad)
    if (!f.empty()) return r.fixed_bad;
  if (r.max_bad == 0) return bad;
  // Bad blocks fall among the job's blocks and the few past them that a
  // skip reaches; block 0 is left to the fault matrix.
  const u32 span = std::min(blocks, job_blocks + r.max_bad);
  for (int d = 0; d < 4; ++d) {
    u64 x = 0x9E3779B97F4A7C15ull * (seed * 4u + (u32)d + 1u);
    auto next = [&x] {
      x ^= x >> 12;
      x ^= x << 25;
      x ^= x >> 27;
      return (u32)((x * 0x2545F4914F6CDD1Dull) >> 33);
    };
    const u32 want = 1 + next() % r.max_bad;
    std::vector<u32>& v = bad[d];
    for (u32 tries = 0; v.size() < want && tries < 1000; ++tries) {
      const u32 b = 1 + next() % (span - 1);
      if (r.keep_good.count(b) || std::count(v.begin(), v.end(), b)) continue;
      bool allowed = true;
      for (const Area& a : r.areas)
        if (b >= a.first && b - a.first < a.count) {
          u32 in = 0;
          for (u32 o : v) in += o >= a.first && o - a.first < a.count;
          allowed = in < a.allow;
        }
      if (allowed) v.push_back(b);
    }
    std::sort(v.begin(), v.end());
  }
  return bad;
}

void SweepJob::Prepare(const SweepRow& r, Kind k, const BadSet& factory_bad) {
  Stop();
  cfg = sim::Config::Default();
  rec = enginetest::Records();
  before_initialize = nullptr;
  if (r.setup) r.setup(*this);
  switch (r.geo) {
    case Geo::THIS_BUILD: break;
    case Geo::SMALL:
      UseSmallJobDevice();
      // The engine looks blocks up in the host's own layout (a block it
      // writes before the walk lies in the image or past it as the host
      // sees it).
      rec.sects = enginetest::SmallDeviceSectors();
      break;
    case Geo::KIT: UseGeometry(r.kit); break;
  }
  Set("Bad block handling type", r.id);
  for (const auto& kv : r.settings) Set(kv.first, kv.second);
  switch (k) {
    case Kind::STANDARD: break;
    case Kind::ACCELERATED:
      cfg.fpga.version = 0xF116;
      cfg.fpga.revision = 5;
      break;
    case Kind::SUPER_BOOST:
      cfg.fpga.version = 0xF117;
      cfg.fpga.revision = 2;
      cfg.host.paging_mode = 4;
      break;
  }
  n = JobBlocksOf(r);
  maps.clear();
  if (!r.map.empty()) {
    maps.assign(r.map.begin(), r.map.end());
    SelectMaps(r.map, r.erase_map.empty() ? r.map : r.erase_map);
  } else {
    for (u32 b = 0; b < n; ++b) maps.push_back(b);
    if (n < Blocks()) NarrowMaps(0, n);
  }
  MakeImage(n);
  if (r.image) r.image(*this);
  for (int d = 0; d < 4; ++d) {
    bad[d] = factory_bad[d];
    for (u32 b : bad[d]) MarkFully(d, b);
  }
}

u32 SweepJob::JobBlocksOf(const SweepRow& r) const {
  return r.blocks ? r.blocks : Blocks() - rec.params.blk_bad_max;
}

sim::OpResult SweepJob::Begin() {
  Start();
  if (before_initialize) before_initialize();
  sim::OpResult init = Initialize();
  if (!init.ok()) return init;
  paging_mode = cfg.host.paging_mode;
  if (paging_mode == 4) {
    bool supported = false;
    sim::OpResult asked = Run([&] {
      void* out = nullptr;
      supported = eng->IsSupported(AlgorithmTypes::ALG_SUPPORT_SUPER_BOOST, &out);
      return 0;
    });
    if (!asked.ok()) return asked;
    if (!supported) {
      paging_mode = 1;
      host().SetPagingMode(1);
    }
  }
  return PowerUp();
}

::testing::AssertionResult SweepJob::DevicesEqual(const KeptDevices& a, const KeptDevices& b) {
  for (int d = 0; d < 4; ++d) {
    if (a[d] == b[d]) continue;
    for (const auto& p : a[d]) {
      auto it = b[d].find(p.first);
      if (it == b[d].end()) return ::testing::AssertionFailure() << "DUT " << d + 1 << " page row " << p.first << " missing";
      for (size_t i = 0; i < p.second.size(); ++i)
        if (it->second[i] != p.second[i])
          return ::testing::AssertionFailure() << "DUT " << d + 1 << " page row " << p.first << " byte " << i
                                               << ": 0x" << std::hex << (int)it->second[i] << ", standard kind 0x"
                                               << (int)p.second[i] << std::dec;
    }
    return ::testing::AssertionFailure() << "DUT " << d + 1 << " holds pages the other does not";
  }
  return ::testing::AssertionSuccess();
}

std::string SweepJob::Log() {
  std::string all;
  for (const std::string& line : EventLog()) all += line + "\n";
  return all;
}

void SweepJob::Sweep(const SweepRow& r, u32 seed, u8 kinds) {
  if (r.pending) GTEST_SKIP() << r.pending;
  Prepare(r, Kind::STANDARD, BadSet());
  const BadSet drawn = DrawBad(r, Blocks(), n, seed);
  KeptDevices standard;
  for (Kind k : {Kind::STANDARD, Kind::ACCELERATED, Kind::SUPER_BOOST}) {
    if (!(r.fpga & kinds & (1u << static_cast<int>(k)))) continue;
    SCOPED_TRACE(std::string(KindName(k)) + " FPGA");
    Prepare(r, k, drawn);
    std::string list;
    for (int d = 0; d < 4; ++d) {
      list += " DUT " + std::to_string(d + 1) + ":";
      for (u32 b : Bad(d)) list += " " + std::to_string(b);
    }
    SCOPED_TRACE("factory bad blocks" + list);
    sim::OpResult up = Begin();
    ASSERT_TRUE(up.ok()) << up.Describe();
    EXPECT_EQ(FailedMask(), 0) << "sockets refused at power-up; event log:\n" << Log();
    if (k == Kind::SUPER_BOOST) {
      EXPECT_EQ(paging_mode, r.sb == SuperBoost::DECLINED ? 1u : 4u) << "event log:\n" << Log();
    }
    sim::OpResult e = Erase();
    ASSERT_TRUE(e.ok()) << "erase: " << e.Describe();
    sim::OpResult p = Program(0, n);
    if (k == Kind::SUPER_BOOST && r.sb != SuperBoost::SAME && r.sb != SuperBoost::DECLINED) {
      EXPECT_EQ(enginetest::ErrorOf(p), r.sb == SuperBoost::SHARED
                                            ? "553 buf_p != data_pp[0]"
                                            : "552 SB not compatible with this BBM\n");
      Stop();
      continue;
    }
    ASSERT_TRUE(p.ok()) << "program: " << p.Describe();
    sim::OpResult v = Verify(0, n);
    ASSERT_TRUE(v.ok()) << "verify: " << v.Describe();
    EXPECT_EQ(FailedMask(), 0);
    EXPECT_TRUE(FailReports().empty());
    if (k == Kind::STANDARD) {
      for (int d = 0; d < 4; ++d) {
        if (r.oracle) {
          EXPECT_TRUE(r.oracle(*this, d));
        }
        if (!(r.read_sockets >> d & 1)) continue;
        std::vector<std::pair<u32, u32>> windows = r.read_windows;
        if (windows.empty()) windows.push_back({r.read_first, r.read_count});
        for (const auto& w : windows) {
          const u32 count = w.second ? w.second : n - w.first;
          if (r.read == ReadPath::ROUND_TRIP) {
            EXPECT_TRUE(ReadsBack(d, w.first, count, [&](u32 l, u32 pg) { return ImagePage(l, pg); }));
          } else if (r.read == ReadPath::OTHER) {
            EXPECT_TRUE(ReadsBack(d, w.first, count, [&](u32 l, u32 pg) { return r.read_out(*this, d, l, pg); }));
          }
        }
      }
      // The devices the other kinds must match (a copy of every device:
      // only when another kind follows).
      if (r.fpga & kinds & (kAccelerated | kSuperBoost)) standard = KeepDevices();
    } else {
      EXPECT_TRUE(DevicesEqual(standard, KeepDevices()));
    }
    Stop();
  }
}

}  // namespace sweep
