/*
 * Runs one flash algorithm against the simulated programmer, from configuration to teardown. Start
 * completes and checks the configuration, builds the programmer and obtains the engine, either
 * through the loader or, when the configuration brings its own records, by creating it in-process.
 * The operations then call the engine through Host::Run or RunPaged, which turn its outcome into
 * OpResults, and RunJob strings them into a job. Destroy takes the engine down once and reports
 * leftovers. The engine pointers are valid only between a successful Start and Destroy.
 */
#include "sim/bench/Bench.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/StdNand.h"
#include "frame/DeviceDef.h"
#include "frame/LM_Phapi.h"
#include "include/FlashAlg64.h"
#include "sim/Checker.h"
#include "sim/Rtos.h"

namespace sim {

namespace {
bool s_bench_started = false;  // one module load per process

std::string Str(u32 v) { return std::to_string(v); }

// Versions the simulated programmer models: standard FPGAs up to 0xFFF and
// the 16-bit TSOP, accelerated and Super-Boost kinds.
bool FpgaKindKnown(u16 v) {
  return v <= 0xFFF || v == 0xF019 || v == 0xF110 || v == 0xF111 || v == 0xF112 || v == 0xF116 || v == 0xF117;
}
}  // namespace

const char* JobOpName(JobOp op) {
  switch (op) {
    case JobOp::IDCHECK: return "idcheck";
    case JobOp::BLANK: return "blank";
    case JobOp::ERASE: return "erase";
    case JobOp::PROGRAM: return "program";
    case JobOp::VERIFY: return "verify";
    case JobOp::READ: return "read";
  }
  return "?";
}

// An ID check returns 1 when the engine's IDCheck is true, so for that step code 1 also passes,
// provided no error was raised and no foreign exception came through. A step without results has
// failed.
bool JobStep::ok() const {
  for (const OpResult& r : results)
    if (!r.ok() && !(name == "idcheck" && !r.error_raised && !r.foreign_exception && r.code == 1))
      return false;
  return !results.empty();
}

bool JobReport::ok() const {
  for (const JobStep& s : steps)
    if (!s.ok()) return false;
  return !steps.empty();
}

const JobStep* JobReport::Step(const std::string& name) const {
  for (const JobStep& s : steps)
    if (s.name == name) return &s;
  return nullptr;
}

Bench::Bench(BenchConfig cfg) : m_cfg(std::move(cfg)) {}

Bench::~Bench() {
  // An exception leaving a destructor would end the process, so a failing teardown is swallowed
  // here; call Destroy directly to see its status.
  try {
    Destroy();
  } catch (...) {
  }
}

BenchStatus Bench::Fail(const std::string& message) {
  BenchStatus s;
  s.ok = false;
  s.message = message;
  return s;
}

int Bench::PoolLive() { return LM_Phapi::pPSCurPtrNum; }

// Fills in what follows from the description: the devices' geometry, the
// host's block list and device size, the default image, the last block of
// the bad-block preset (for a description assigned to config.records).
void Bench::Prepare() {
  const BenchRecords* r = m_cfg.records ? &*m_cfg.records : nullptr;
  // Declared outside the branch because r may point to it until the end of the method.
  BenchRecords build;
  if (!r) {
    build = BenchRecords::ThisBuild();
    r = &build;
  }
  m_num_blocks = r->params.dev_blocks;
  m_pages_per_block = r->params.pages_per_blk;
  m_page_bytes = r->PageBytes();
  // The area sizes in the description count bus words; this factor turns them into bytes.
  const u32 bpw = r->parms.data_width == 16 ? 2 : 1;
  m_cfg.FitDevicesToDescription();
  if (m_cfg.records) {
    // The host gets a bare pointer into the records' vector, so the sectors must not be resized or
    // replaced while the host uses them.
    m_cfg.host.sectors = m_cfg.records->sectors.data();
    m_cfg.host.num_sectors = (u32)m_cfg.records->sectors.size();
    m_cfg.host.device_size = m_cfg.records->parms.dev_size;
    m_cfg.host.block_offset = m_cfg.records->params.host_blk_offset;
  }
  // An image supplied by the caller is kept, and image_blocks = 0 leaves the image empty.
  // Otherwise the smallest limit wins: 64 image blocks on a 1024-block device with a measure limit
  // of 16 give a 16-block image.
  if (m_cfg.host.image.empty() && m_cfg.image_blocks) {
    u32 blocks = std::min(m_cfg.image_blocks, m_num_blocks);
    if (Measure().blocks) blocks = std::min(blocks, Measure().blocks);
    u32 main = r->params.mainarea_sz * bpw, spare = r->params.spare_sz * bpw;
    m_cfg.host.image = DemoImage(blocks, m_pages_per_block, main, spare);
  }
}

std::string Bench::ValidateBench() const {
  const BenchRecords* r = m_cfg.records ? &*m_cfg.records : nullptr;
  // Without records the limit comes from the description linked into this program.
  u64 dev_bytes = r ? r->parms.dev_size : devdef::_parms.dev_size;
  if (m_cfg.host.image.size() > dev_bytes)
    return "host.image: " + std::to_string(m_cfg.host.image.size()) + " bytes is larger than the device (" +
           std::to_string(dev_bytes) + ")";
  if (FpgaKindKnown(m_cfg.fpga.version) == false)
    return "fpga.version: unknown FPGA kind 0x" + [&] {
      char b[16];
      snprintf(b, sizeof b, "%X", m_cfg.fpga.version);
      return std::string(b);
    }();
  if (r) {
    if (r->sectors.size() != r->parms.num_sectors) return "records.sectors: count differs from parms.num_sectors";
    if (r->pins.size() != r->parms.num_pins) return "records.pins: count differs from parms.num_pins";
    if (r->parms.data_width != 8 && r->parms.data_width != 16) return "records.parms.data_width: must be 8 or 16";
  }
  if (m_cfg.BadBlockPresetInUse() && m_num_blocks < 32)
    return "sockets[3].factory_bad: the bad-block preset needs devices of 32 blocks or more (the description has " +
           Str(m_num_blocks) + ")";
  for (int d = 0; d < 4; ++d) {
    const SocketConfig& s = m_cfg.sockets[d];
    // An empty socket needs no matching geometry.
    if (!s.present) continue;
    const NandGeometry& g = s.geometry;
    std::string where = "sockets[" + std::to_string(d) + "].geometry";
    u32 width = r ? r->parms.data_width : 8;
    if ((u32)g.bus_width != width) return where + ".bus_width: " + Str(g.bus_width) + " differs from the description (" + Str(width) + ")";
    if (g.Blocks() != m_num_blocks) return where + ": " + Str(g.Blocks()) + " blocks differ from the description (" + Str(m_num_blocks) + ")";
    if (g.pages_per_block != m_pages_per_block) return where + ".pages_per_block: differs from the description";
    if (g.PageBytes() != m_page_bytes) return where + ": page of " + Str(g.PageBytes()) + " bytes differs from the description (" + Str(m_page_bytes) + ")";
  }
  return "";
}

BenchStatus Bench::Start() {
  if (m_started) return Fail("Bench: already started");
  if (s_bench_started)
    return Fail("Bench: the module is loaded once per process; a second bench cannot start");
  // Prepare comes first: it fits the devices to the description and sets the block and page
  // numbers that ValidateBench compares against.
  Prepare();
  try {
    m_cfg.Validate();
  } catch (const std::invalid_argument& e) {
    return Fail(e.what());
  }
  std::string bad = ValidateBench();
  if (!bad.empty()) return Fail("Config: " + bad);

  // Set only once the configuration has passed, so a rejected one does not use up the single start
  // of the process. A load that fails later does use it up.
  s_bench_started = true;
  m_started = true;
  // Taken before the programmer is built, so that violations recorded during its construction
  // belong to this bench while older entries do not.
  m_checker_base = checker::Entries().size();
  m_prog = std::make_unique<Programmer>(m_cfg);
  return m_cfg.records ? LoadInProcess() : LoadModule();
}

// The downcasts are not checked at run time, so kv must point to an engine that really is a
// FlashAlg64. The conversions go one class at a time, which lets the compiler adjust the pointer
// for each base. The host then takes its block list from the engine itself, replacing the one from
// the configuration.
void Bench::TakeViews(KVAlgorithm* kv) {
  m_kv = kv;
  m_flash = static_cast<FlashAlg*>(kv);
  m_flash64 = static_cast<FlashAlg64*>(m_flash);
  m_paging = static_cast<AlgImagePaging*>(m_flash64);
  GetHost().SetSectors(m_flash->GetDevSectors(), m_flash->GetNumSectors());
}

BenchStatus Bench::LoadModule() {
  m_loader = std::make_unique<Loader>(*m_prog);
  LoadResult r = m_loader->Load();
  if (!r.ok()) {
    BenchStatus s = Fail(r.message.empty() ? "no reply" : r.message);
    s.error_raised = r.kind == LoadResult::kErrorRaised;
    s.error = r.error;
    return s;
  }
  TakeViews(m_loader->Algorithm());
  return BenchStatus();
}

BenchStatus Bench::LoadInProcess() {
  theLM_Phapi.LMRegisterAPI(&GetHost());
  BenchRecords& rec = *m_cfg.records;
  StdNand* eng = nullptr;
  // Creation goes through the host's Run so that an error raised inside CreateObj comes back as a
  // result. A null engine is mapped to code 1 and so ends in the same failure branch.
  OpResult r = GetHost().Run(AlgorithmTypes::DEV_OP_NONE, [&] {
    DEVPINS* pins = rec.pins.data();
    DEVSECTORS* sects = rec.sectors.data();
    if (rec.dies)
      eng = StdNand::CreateObj(&rec.parms, pins, sects, &rec.params, rec.otp, rec.dies, 0, 0, 0, 0, 0, false);
    else if (rec.otp)
      eng = StdNand::CreateObj(&rec.parms, pins, sects, &rec.params, rec.otp, 0, 0, 0, 0, 0, false);
    else
      eng = StdNand::CreateObj(&rec.parms, pins, sects, &rec.params, 0, 0, 0, 0, 0, false);
    return eng ? 0 : 1;
  });
  if (!r.ok()) {
    BenchStatus s = Fail(r.error_raised ? r.Describe() : "the engine could not be created");
    s.error_raised = r.error_raised;
    s.error = r.error;
    return s;
  }
  KVAlgorithm* kv = static_cast<FlashAlg*>(eng);
  kv->ProgApiPtrSet(&GetHost());
  TakeViews(kv);
  return BenchStatus();
}

BenchStatus Bench::Destroy() {
  // Repeated calls, including the one from the destructor, return the stored status; before a
  // start this is the default one.
  if (!m_started || m_destroyed) return m_destroy_status;
  // Set before the work begins, so that an exception halfway through does not make the destructor
  // tear down a second time.
  m_destroyed = true;
  BenchStatus st;
  // Null when loading failed; the job is still ended and the module still unloaded below.
  if (m_kv) {
    if (m_loader) {
      LoadResult r = m_loader->Destroy();
      if (!r.ok()) {
        st = Fail("destroy: " + r.message);
        st.error_raised = r.kind == LoadResult::kErrorRaised;
        st.error = r.error;
      }
    } else {
      OpResult r = GetHost().Run(AlgorithmTypes::DEV_OP_NONE, [&] {
        KVAlgorithm::AlgorithmDestruct(m_kv);
        return 0;
      });
      if (!r.ok()) {
        st = Fail("destroy: " + r.Describe());
        st.error_raised = r.error_raised;
        st.error = r.error;
      }
    }
    // The engine is gone, so no view of it may remain.
    m_kv = nullptr;
    m_flash = nullptr;
    m_flash64 = nullptr;
    m_paging = nullptr;
  }
  GetHost().EndJob();
  // These checks run only while the status is still good, so the first failure keeps its message
  // and is not hidden by the leftovers it caused.
  if (st.ok && PoolLive() != 0) st = Fail("destroy: " + std::to_string(PoolLive()) + " pool entries left");
  if (st.ok && !GetHost().Leaks().empty())
    st = Fail("destroy: " + std::to_string(GetHost().Leaks().size()) + " host memory block(s) leaked");
  // Collected after the engine's teardown and the end of the job, so violations recorded there are
  // included.
  st.violations = Violations();
  if (m_loader) m_loader->Unload();
  m_destroy_status = st;
  return st;
}

std::vector<std::string> Bench::Violations() const {
  std::vector<std::string> out;
  std::vector<Violation> all = checker::Entries();
  for (size_t i = m_checker_base; i < all.size(); ++i) out.push_back(checker::Format(all[i]));
  return out;
}

// ---------------------------------------------------------------- operations

OpResult Bench::Run(AlgorithmTypes::DEV_OP_E op, const std::function<int()>& fn) { return GetHost().Run(op, fn); }

// The engine call returns nothing, so code 0 stands for having come back; a failure shows only as
// a raised error. PowerUp and PowerDown work the same way.
OpResult Bench::Initialize() {
  return Run(AlgorithmTypes::DEV_OP_NONE, [&] {
    m_kv->Initialize();
    return 0;
  });
}

OpResult Bench::PowerUp() {
  return Run(AlgorithmTypes::DEV_OP_NONE, [&] {
    m_kv->PowerUp();
    return 0;
  });
}

OpResult Bench::PowerDown() {
  return Run(AlgorithmTypes::DEV_OP_NONE, [&] {
    m_kv->PowerDown();
    return 0;
  });
}

OpResult Bench::IDCheck() {
  return Run(AlgorithmTypes::ID_CHECK, [&] { return m_flash->IDCheck() ? 1 : 0; });
}

OpResult Bench::BlankCheck() {
  return Run(AlgorithmTypes::BLANK_CHECK, [&] { return m_flash->BlankCheck(); });
}

OpResult Bench::Erase() {
  return Run(AlgorithmTypes::ERASE, [&] { return m_flash->Erase(); });
}

std::vector<OpResult> Bench::Paged(JobOp op, u32 first, u32 count, u32 window_blocks, u32 paging_mode) {
  Host& h = GetHost();
  // A window of 0 selects the configured size. Both settings stay in the host until the next paged
  // call sets them again.
  h.SetWindowBlocks(window_blocks ? window_blocks : m_cfg.window_blocks);
  h.SetPagingMode(paging_mode);
  switch (op) {
    case JobOp::PROGRAM:
      return h.RunPaged(AlgorithmTypes::PROGRAM, first, count, [&](ImagePageInfo& w) { return m_paging->Program(w); });
    case JobOp::VERIFY:
      return h.RunPaged(AlgorithmTypes::VERIFY, first, count, [&](ImagePageInfo& w) { return m_paging->Verify(w); });
    case JobOp::READ:
      return h.RunPaged(AlgorithmTypes::READ, first, count, [&](ImagePageInfo& w) { return m_paging->Read(w); });
    default:
      // Thrown outside Host::Run, so it reaches the caller as an exception and not as an OpResult.
      throw std::invalid_argument("Bench::Paged: not a paged operation");
  }
}

std::vector<OpResult> Bench::Program(u32 first, u32 count, u32 window_blocks, u32 paging_mode) {
  return Paged(JobOp::PROGRAM, first, count, window_blocks, paging_mode);
}
std::vector<OpResult> Bench::Verify(u32 first, u32 count, u32 window_blocks, u32 paging_mode) {
  return Paged(JobOp::VERIFY, first, count, window_blocks, paging_mode);
}
std::vector<OpResult> Bench::Read(u32 first, u32 count, u32 window_blocks, u32 paging_mode) {
  return Paged(JobOp::READ, first, count, window_blocks, paging_mode);
}

// A query that fails counts as no support, which makes RunJob fall back instead of stopping.
bool Bench::SuperBoostSupported() {
  bool yes = false;
  OpResult r = Run(AlgorithmTypes::DEV_OP_NONE, [&] {
    void* out = nullptr;
    yes = m_paging->IsSupported(AlgorithmTypes::ALG_SUPPORT_SUPER_BOOST, &out);
    return 0;
  });
  return r.ok() && yes;
}

// One object shared by the whole process. Prepare reads its block limit when it builds the default
// image, so set the limit before Start; RunJob reads it again for the paged range.
BenchMeasure& Bench::Measure() {
  static BenchMeasure m;
  return m;
}

JobReport Bench::RunJob(const std::vector<JobOp>& ops, u32 paging_mode) {
  JobReport rep;
  const BenchMeasure& m = Measure();
  // Runs one step between the two calls of the optional step hook, appends it to the report and
  // returns whether it passed.
  auto add = [&](const std::string& name, const std::function<std::vector<OpResult>()>& run) {
    if (m.step) m.step(name, true);
    rep.steps.push_back(JobStep{name, run()});
    if (m.step) m.step(name, false);
    return rep.steps.back().ok();
  };
  auto one = [](OpResult r) { return std::vector<OpResult>{std::move(r)}; };
  const u32 paged_blocks = m.blocks ? std::min(m.blocks, m_num_blocks) : m_num_blocks;
  bool ok = add("Initialize", [&] { return one(Initialize()); });
  // Asked only after Initialize has passed and before PowerUp. Mode 4 drops to 1 without support,
  // and the report holds the mode really used.
  if (ok && paging_mode == 4 && !SuperBoostSupported()) paging_mode = 1;
  rep.paging_mode = paging_mode;
  // A failed Initialize ends the job here, without a PowerDown step.
  if (!ok) return rep;
  ok = add("PowerUp", [&] { return one(PowerUp()); });
  // The first failing step ends the loop, so the remaining operations do not appear in the report.
  for (size_t i = 0; ok && i < ops.size(); ++i) {
    JobOp op = ops[i];
    switch (op) {
      case JobOp::IDCHECK: ok = add(JobOpName(op), [&] { return one(IDCheck()); }); break;
      case JobOp::BLANK: ok = add(JobOpName(op), [&] { return one(BlankCheck()); }); break;
      case JobOp::ERASE: ok = add(JobOpName(op), [&] { return one(Erase()); }); break;
      // Reads use paging mode 1 whatever mode the job asked for; program and verify follow the
      // job's mode.
      case JobOp::READ: ok = add(JobOpName(op), [&] { return Paged(op, 0, paged_blocks, 0, 1); }); break;
      default: ok = add(JobOpName(op), [&] { return Paged(op, 0, paged_blocks, 0, paging_mode); }); break;
    }
  }
  // Runs after a failed operation or a failed PowerUp too, and its own result counts towards the
  // report.
  add("PowerDown", [&] { return one(PowerDown()); });
  return rep;
}

// ---------------------------------------------------------------- inspection

std::vector<u8> Bench::Page(int n, u32 block, u32 page) {
  // ReadPage takes a device-wide page number: with 64 pages per block, block 3 page 5 is page 197.
  return Device(n).ReadPage(block * m_pages_per_block + page);
}

std::vector<u8> Bench::ImagePage(u32 block, u32 page) const {
  std::vector<u8> out(m_page_bytes);
  // Widened before the first multiplication, as large devices exceed 32 bits: block 32768 with 64
  // pages of 2112 bytes starts at byte 4,429,185,024.
  u64 off = ((u64)block * m_pages_per_block + page) * m_page_bytes;
  for (u32 i = 0; i < m_page_bytes; ++i) out[i] = m_prog->GetHost().ImageByte(off + i);
  return out;
}

}  // namespace sim
