// The all-rows sweep table: one row per registry id with what a whole job of
// that scheme needs (geometry, settings, image, where random bad blocks may
// not fall, read path, placement oracle, FPGA kinds), and the job fixture
// that the sweep, the fault matrix and the rows' callables share.
//
// Each family's rows come from its own file (rows_<family>.cpp); the sweep
// concatenates them and orders them as the registry does, so a family file
// may list its rows in any order.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/sweep/SweepSettings.h"

namespace sweep {

struct SweepRow;
enum class Kind { STANDARD, ACCELERATED, SUPER_BOOST };
const char* KindName(Kind k);

// The job fixture of the sweep and the matrix. Public views of the job kit,
// for the rows' image builders, oracles and read-outs.
class SweepJob : public enginetest::JobTest {
 public:
  using JobTest::Blocks;
  using JobTest::Content;
  using JobTest::DevicePage;
  using JobTest::Holds;
  using JobTest::HoldsLayout;
  using JobTest::ImagePage;
  using JobTest::Img;
  using JobTest::Layout;
  using JobTest::Nothing;
  using JobTest::Pages;
  using JobTest::PageBytes;
  using JobTest::Programmed;
  using JobTest::Row;
  using JobTest::Straight;
  using JobTest::Untouched;
  using JobTest::before_initialize;
  using JobTest::cfg;
  using JobTest::prog;
  using JobTest::rec;
  u32 MainBytes() const { return rec.params.mainarea_sz * (rec.parms.data_width == 16 ? 2 : 1); }
  // The host image as the job starts (rows' builders edit it in place).
  std::vector<u8>& Image() { return cfg.host.image; }
  // The factory bad blocks of socket dut (0..3) in this case, sorted.
  const std::vector<u32>& Bad(int dut) const { return bad[dut]; }
  // The blocks of the job's program map, sorted.
  const std::vector<u32>& MapBlocks() const { return maps; }

  std::vector<u32> bad[4];
  std::vector<u32> maps;
  u32 n = 0;  // the job's logical blocks

  // ---- what the sweep and the matrix drive ----
  using JobTest::Erase;
  using JobTest::FailReports;
  using JobTest::KeepDevices;
  using JobTest::KeptDevices;
  using JobTest::Program;
  using JobTest::Read;
  using JobTest::ReadsBack;
  using JobTest::Verify;
  // A fresh configuration of row r on FPGA kind k with the given factory
  // bad blocks (fully marked), the maps, settings and image of the row.
  void Prepare(const SweepRow& r, Kind k, const std::array<std::vector<u32>, 4>& factory_bad);
  u32 JobBlocksOf(const SweepRow& r) const;
  // Start, Initialize and PowerUp: the first result that is not ok, or
  // PowerUp's. After Initialize, a host set to page in mode 4 asks the
  // engine whether it supports Super-Boost and pages in mode 1 when it
  // does not, as a real host does.
  sim::OpResult Begin();
  // The mode the job's paged operations use (set by Begin).
  u32 paging_mode = 1;
  static ::testing::AssertionResult DevicesEqual(const KeptDevices& a, const KeptDevices& b);
  // The event log, one line each, for a failure's message.
  std::string Log();
  // One sweep case of row r with the bad blocks drawn from seed, on each
  // FPGA kind of `kinds` (a kStandard... mask) that the row allows:
  // `erase program verify`, `read` where the row has a read path, and the
  // checks of the sweep (every socket passes, the row's oracle, the round
  // trip, the other kinds' devices those of the standard kind).
  void Sweep(const SweepRow& r, u32 seed, u8 kinds);
};

enum class Geo {
  THIS_BUILD,  // 1024 x 64 x (2048 + 64)
  SMALL,       // the bench's small device, 64 x 8 x (2048 + 64), at most 4 bad
  KIT,         // the row's kit geometry (small page, 4096-byte page, 16-bit bus, ...)
};

enum class ReadPath {
  ROUND_TRIP,  // `read` of the job's blocks gives the image back
  OTHER,       // `read` gives what the row's read_out says
  NONE,        // the scheme has no read path (the sweep runs no `read`)
};

// FPGA kinds, as a mask.
enum : u8 { kStandard = 1, kAccelerated = 2, kSuperBoost = 4, kAllKinds = 7 };

// What a Super-Boost job of the row ends with.
enum class SuperBoost {
  SAME,        // passes; devices byte for byte as on the standard kind
  SHARED,      // refused: "553 buf_p != data_pp[0]" (scheme-built shared pages)
  PER_SOCKET,  // refused: "552 SB not compatible with this BBM\n"
  DECLINED,    // the engine answers after Initialize that it does not
               // support Super-Boost: the host pages in mode 1 and the
               // devices are byte for byte as on the standard kind
};

// An area the random bad blocks keep out of beyond `allow` blocks.
struct Area {
  u32 first, count;
  u32 allow = 0;
};

using Oracle = std::function<::testing::AssertionResult(SweepJob&, int dut)>;
// What `read` of logical page (block, page) from dut gives; empty: the
// host's fill (0xA5) stays.
using ReadOut = std::function<std::vector<u8>(SweepJob&, int dut, u32 block, u32 page)>;

// The faults of the matrix, each on socket 1 (DUT 2) of clean devices.
enum class Cell {
  PROGRAM_FAIL,    // a program of a data page fails
  ERASE_FAIL,      // the erase of a data block fails
  DATA_FLIP,       // a data page reads back with more flipped bits than allowed
  GENERATED_FLIP,  // the same in a page the scheme writes itself
  STUCK_BUSY,      // the device stays busy from `program` on
  MAX_BAD,         // the engine's maximum of bad blocks
  ONE_MORE_BAD,    // one more than the maximum
  BLOCK0_BAD,      // block 0 factory-bad
  STOP,            // a stop request during `program`
};
const char* CellName(Cell c);

// What a cell ends with.
enum class Outcome {
  SOCKET_FAILS,  // the faulty socket alone fails; the others pass and hold the oracle
  ALL_PASS,      // every socket passes and holds the oracle
  REFUSED,       // the faulty socket fails with `text` in the event log or the trace; the others pass
  NOT_APPLICABLE,
  FINDING,  // what the cell shows is reported as a fault (`text` says what); the cell is skipped
};

struct CellRule {
  Cell cell;
  Outcome outcome;
  std::string text = "";
};

struct SweepRow {
  u32 id = 0;
  const char* name = "";
  Geo geo = Geo::SMALL;
  bbmtest::Geometry kit{};  // Geo::KIT only
  Settings settings;        // besides "Bad block handling type"
  // The job's maps: logical blocks [0, blocks) (0: the device less its
  // bad-block maximum, what a skip maps).
  u32 blocks = 0;
  // Other job maps: the program map holds `map` and the erase map
  // `erase_map` (empty: `map`); the windows still cover [0, blocks).
  std::set<u32> map, erase_map;
  // Record edits before the geometry is set (address cycles, ...).
  std::function<void(SweepJob&)> setup;
  // Edits the demo image (the pattern over the job's blocks) into the one
  // the scheme needs; null: the demo image as it is.
  std::function<void(SweepJob&)> image;
  std::set<u32> keep_good;  // blocks that random bad blocks never hit
  std::vector<Area> areas;  // areas with a per-area allowance
  u32 max_bad = 2;          // random bad blocks per socket: 1..max_bad (0: none)
  // The factory bad blocks of each socket (0..3) that the sweep takes
  // instead of a random draw, for a row whose placement oracle is written
  // for its own tests' bad blocks; all empty: drawn.
  std::array<std::vector<u32>, 4> fixed_bad{};
  ReadPath read = ReadPath::ROUND_TRIP;
  ReadOut read_out;  // ReadPath::OTHER
  // The read window: logical blocks [read_first, read_first + read_count)
  // (count 0: to the end of the job's blocks).
  u32 read_first = 0, read_count = 0;
  // More than one read window (first, count as above); when given, they
  // replace the one above.
  std::vector<std::pair<u32, u32>> read_windows;
  // The sockets (bit n: socket n, DUT n + 1) whose read-out the sweep
  // checks; the oracle checks every socket.
  u8 read_sockets = 0xF;
  // Checks what socket dut's device holds after the job; null: the
  // scheme's layout is checked by its own tests only.
  Oracle oracle;
  u8 fpga = kAllKinds;
  SuperBoost sb = SuperBoost::SAME;
  // Why the row is not run yet (its scheme is not built, or its job is
  // not worked out for the sweep yet); null: it runs.
  const char* pending = nullptr;

  // ---- the fault matrix (clean devices, no random bad blocks) ----
  // Cells whose outcome the scheme defines otherwise than the matrix's
  // default.
  std::vector<CellRule> cells;
  bool matrix = true;
  u32 data_block = 1;  // a physical block holding image data on a clean device
  u32 data_logical = 1;  // the logical block whose data it holds
  // A page (block, page) the scheme generates on a clean device; none: the
  // generated-page cell does not apply.
  bool has_generated = false;
  u32 gen_block = 0, gen_page = 0;
};

inline void PrintTo(const SweepRow& r, std::ostream* os) { *os << r.name; }

// A parameterised case holds its row as a pointer into a table built once
// for the process, so that registering the cases (over 1700) copies no row.
using RowRef = const SweepRow*;
std::vector<RowRef> Refs(const std::vector<SweepRow>& table);
inline void PrintTo(RowRef r, std::ostream* os) { *os << r->name; }

// The family tables (one file each).
std::vector<SweepRow> RowsSkip();
std::vector<SweepRow> RowsPartition();
std::vector<SweepRow> RowsBbt();
std::vector<SweepRow> RowsReservoir();
std::vector<SweepRow> RowsReserved();
std::vector<SweepRow> RowsMediatek();

// Factory bad blocks per socket (0..3).
using BadSet = std::array<std::vector<u32>, 4>;
// Every row of every family, in registry order (built once).
const std::vector<SweepRow>& AllRows();
std::vector<u32> RegistryIds();
std::string RowName(const SweepRow& r);
// Random factory bad blocks of row r for a seed: 1..max_bad per socket,
// each socket its own draw, never block 0, keep_good or past an area's
// allowance; among the job's blocks and the few past them.
BadSet DrawBad(const SweepRow& r, u32 blocks, u32 job_blocks, u32 seed);

// A row on the small device with the given settings and oracle.
inline SweepRow MakeRow(u32 id, const char* name, Settings settings = {}, Oracle oracle = nullptr) {
  SweepRow r;
  r.id = id;
  r.name = name;
  r.settings = std::move(settings);
  r.oracle = std::move(oracle);
  return r;
}

// ---- oracles the families share ----

// Logical blocks [from, from + count) of the image at their skip places
// among dut's bad blocks, counted from physical block from (or from `at`,
// for a scheme whose logical and physical starts differ).
inline Oracle SkipOracle(u32 from = 0, u32 count = 0, u32 at = kUnused) {
  return [from, count, at](SweepJob& j, int dut) {
    const u32 n = count ? count : (u32)j.MapBlocks().size();
    for (u32 l = from; l < from + n; ++l) {
      const u32 phys = kit::KthGood(j.Bad(dut), l - from, at == kUnused ? from : at);
      if (phys >= j.Blocks()) break;  // the image ran past the device
      ::testing::AssertionResult r = j.Holds(dut, l, phys);
      if (!r) return r;
    }
    return ::testing::AssertionSuccess();
  };
}

// Every good block of the job at its own place (a bad block is left out).
inline Oracle StraightOracle() {
  return [](SweepJob& j, int dut) {
    for (u32 b : j.MapBlocks()) {
      if (std::count(j.Bad(dut).begin(), j.Bad(dut).end(), b)) continue;
      ::testing::AssertionResult r = j.Holds(dut, b, b);
      if (!r) return r;
    }
    return ::testing::AssertionSuccess();
  };
}

// Each partition's first `length` image blocks skipped from its start
// within it, its other good blocks left unprogrammed.
inline Oracle PartitionOracle(std::vector<Part> parts) {
  return [parts](SweepJob& j, int dut) {
    for (const Part& p : parts) {
      std::set<u32> data;
      for (u32 k = 0; k < p.length; ++k) {
        const u32 phys = kit::KthGood(j.Bad(dut), k, p.start);
        if (phys > p.end)
          return ::testing::AssertionFailure() << "partition at " << p.start << " short of good blocks";
        data.insert(phys);
        ::testing::AssertionResult r = j.Holds(dut, p.start + k, phys);
        if (!r) return r;
      }
      for (u32 b = p.start; b <= p.end; ++b) {
        if (data.count(b) || std::count(j.Bad(dut).begin(), j.Bad(dut).end(), b)) continue;
        ::testing::AssertionResult r = j.Untouched(dut, b);
        if (!r) return r;
      }
    }
    return ::testing::AssertionSuccess();
  };
}
// The read windows of partitions: each partition's data blocks.
inline std::vector<std::pair<u32, u32>> PartitionWindows(const std::vector<Part>& parts) {
  std::vector<std::pair<u32, u32>> w;
  for (const Part& p : parts) w.push_back({p.start, p.length});
  return w;
}

// ---- rows the families share ----

inline SweepRow With(SweepRow r, const std::function<void(SweepRow&)>& edit) {
  edit(r);
  return r;
}

// Three QMP partitions over the small device, two spare blocks in each of
// the first two.
inline const std::vector<Part>& QmpParts() {
  static const std::vector<Part> parts = {{0, 19, 18}, {20, 39, 18}, {40, 63, 20}};
  return parts;
}

// A QMP-style row over the whole small device: "<family> Partition n ..."
// for parts (up to max entries), each partition's data skipped within it,
// the read of each partition's data giving the image. The oracle and the
// read cover the first `checked` partitions (0: all).
inline SweepRow PartitionRow(SweepRow r, const std::vector<Part>& parts = QmpParts(),
                             const std::string& family = "QMP", u32 max = 16, u32 checked = 0) {
  const std::vector<Part> held(parts.begin(), parts.begin() + (checked ? checked : parts.size()));
  Settings s = PartitionSettings(parts, family, max);
  r.settings.insert(r.settings.begin(), s.begin(), s.end());
  r.blocks = 64;
  r.oracle = PartitionOracle(held);
  r.read = ReadPath::ROUND_TRIP;
  r.read_windows = PartitionWindows(held);
  return r;
}

// The SMP table: the QMP layout's partitions given in pages.
inline SweepRow SmpRow(SweepRow r, const std::vector<Part>& parts = QmpParts(), bool count = true) {
  SweepRow q = PartitionRow(r, parts);
  q.settings = r.settings;
  if (count) q.settings.push_back({"SMP Partition Number", (u32)parts.size()});
  const u32 pages = 8;
  for (u32 n = 1; n <= 16; ++n) {
    const std::string base = "SMP Partition " + std::to_string(n) + " ";
    const bool used = n <= parts.size();
    q.settings.push_back({base + "Start", used ? parts[n - 1].start * pages : kUnused});
    q.settings.push_back({base + "End", used ? parts[n - 1].end * pages + pages - 1 : kUnused});
    q.settings.push_back({base + "Length", used ? parts[n - 1].length * pages : 0});
  }
  return q;
}

// Three multi-scheme partitions (start, length, size) from partition 0;
// the scheme selects the program map itself.
inline SweepRow MbbsRow(SweepRow r) {
  const u32 parts[3][3] = {{0, 4, 4}, {4, 8, 8}, {12, 16, 20}};
  for (u32 i = 0; i < 3; ++i) {
    const std::string base = "ALG_MBBS: Partition " + std::to_string(i) + " ";
    r.settings.push_back({base + "Start", parts[i][0]});
    r.settings.push_back({base + "Length", parts[i][1]});
    r.settings.push_back({base + "Size", parts[i][2]});
  }
  r.blocks = 32;
  r.read = ReadPath::NONE;
  r.sb = SuperBoost::PER_SOCKET;
  return r;
}

}  // namespace sweep
