// The integration bench: one job of the module on a complete simulated
// programmer (sim::Programmer with its host), from Start through any number
// of operations to Destroy. No test framework is involved, so the job
// command and the benchmarks use it as the tests do.
//
//   Start()    validate the config, build the programmer, load the module:
//              by default through the module process and the handshake
//              (sim::Loader, this build's records); with config.records, in
//              process (StdNand::CreateObj on those records, ProgApiPtrSet)
//   Run...()   operations through the host's Run, which records the result
//              or the raised error
//   Destroy()  signal 4 (or AlgorithmDestruct), the host's EndJob, checks of
//              the pool, the host's memory and the protocol checker, then the
//              module process ends
//
// Sockets are internal indices n = 0..3 (see BenchConfig.h). The module is
// loaded once per process, as on the product: a second bench is refused.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/AlgorithmTypes.h"
#include "sim/Host.h"
#include "sim/Loader.h"
#include "sim/Programmer.h"
#include "sim/bench/BenchConfig.h"

class KVAlgorithm;
class FlashAlg;
class FlashAlg64;
class AlgImagePaging;

namespace sim {

struct BenchStatus {
  bool ok = true;
  std::string message;  // what went wrong; empty when ok
  bool error_raised = false;
  HostError error{0, 0, "", "", false};
  // Destroy: the checker's entries of the job, formatted (tests also see
  // them through the test listener, which knows which were expected).
  std::vector<std::string> violations;
};

// The operations of a job, in the host's words.
enum class JobOp { IDCHECK, BLANK, ERASE, PROGRAM, VERIFY, READ };
const char* JobOpName(JobOp op);

struct JobStep {
  std::string name;  // "Initialize", "PowerUp", "erase", ..., "PowerDown"
  std::vector<OpResult> results;  // one per window for the paged operations
  bool ok() const;
  const OpResult& last() const { return results.back(); }
};

struct JobReport {
  std::vector<JobStep> steps;
  u32 paging_mode = 1;  // the mode the paged operations used
  bool ok() const;      // every step ok
  const JobStep* Step(const std::string& name) const;
};

// Hooks for measuring programs, process-wide (there is one bench a
// process): an observer called before (begin true) and after each step of
// RunJob, and a cap on the blocks that the demo image and RunJob's paged
// operations cover (0: no cap; the erase still covers the device).
struct BenchMeasure {
  std::function<void(const std::string& step, bool begin)> step;
  u32 blocks = 0;
};

class Bench {
 public:
  static BenchMeasure& Measure();

  explicit Bench(BenchConfig cfg = BenchConfig());
  ~Bench();
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  BenchStatus Start();
  // Idempotent; also run by the destructor.
  BenchStatus Destroy();
  bool Started() const { return m_started; }

  // ---- Views of the one engine object ----
  KVAlgorithm* Kv() const { return m_kv; }
  FlashAlg* Flash() const { return m_flash; }
  FlashAlg64* Flash64() const { return m_flash64; }
  AlgImagePaging* Paging() const { return m_paging; }

  // ---- Operations ----
  OpResult Run(AlgorithmTypes::DEV_OP_E op, const std::function<int()>& fn);
  OpResult Initialize();
  OpResult PowerUp();
  OpResult PowerDown();
  OpResult IDCheck();
  OpResult BlankCheck();
  OpResult Erase();
  // Paged operations over blocks [first, first + count) in windows of
  // window_blocks (0: config.window_blocks) with the given paging mode.
  std::vector<OpResult> Program(u32 first, u32 count, u32 window_blocks = 0, u32 paging_mode = 1);
  std::vector<OpResult> Verify(u32 first, u32 count, u32 window_blocks = 0, u32 paging_mode = 1);
  std::vector<OpResult> Read(u32 first, u32 count, u32 window_blocks = 0, u32 paging_mode = 1);
  std::vector<OpResult> Paged(JobOp op, u32 first, u32 count, u32 window_blocks, u32 paging_mode);

  // The job runner: Initialize, PowerUp, ops in order, PowerDown (which also
  // runs after a failed operation). Paged operations cover every block of
  // the description. With paging_mode 4 they page in mode 4 only when the
  // algorithm answers IsSupported(ALG_SUPPORT_SUPER_BOOST) after Initialize,
  // else in mode 1 with the image in the window.
  JobReport RunJob(const std::vector<JobOp>& ops, u32 paging_mode = 1);
  bool SuperBoostSupported();

  // ---- Inspection ----
  const BenchConfig& Config() const { return m_cfg; }
  Programmer& Prog() { return *m_prog; }
  Host& GetHost() { return m_prog->GetHost(); }
  Fpga& GetFpga() { return m_prog->GetFpga(); }
  Trace& GetTrace() { return m_prog->GetTrace(); }
  NandDevice& Device(int n) { return *m_prog->Device(n); }
  // Bytes of a page of the device in socket n (block, page within the block).
  std::vector<u8> Page(int n, u32 block, u32 page);
  // The image bytes of a page (padded image).
  std::vector<u8> ImagePage(u32 block, u32 page) const;
  const std::vector<std::string>& EventLog() { return GetHost().EventLog(); }
  const std::vector<HostError>& Errors() { return GetHost().Errors(); }
  SocketState StateOf(int n) { return GetHost().StateOf(HostSocket(n)); }
  const SocketFailRecord* FailOf(int n) { return GetHost().FailOf(HostSocket(n)); }
  u32 NumBlocks() const { return m_num_blocks; }
  u32 PagesPerBlock() const { return m_pages_per_block; }
  u32 PageBytes() const { return m_page_bytes; }
  // Pool entries in use (LM_Phapi's buffer pool).
  static int PoolLive();
  // Checker entries recorded since Start, formatted.
  std::vector<std::string> Violations() const;

 private:
  BenchStatus Fail(const std::string& message);
  void Prepare();
  std::string ValidateBench() const;
  BenchStatus LoadInProcess();
  BenchStatus LoadModule();
  void TakeViews(KVAlgorithm* kv);

  BenchConfig m_cfg;
  std::unique_ptr<Programmer> m_prog;
  std::unique_ptr<Loader> m_loader;
  KVAlgorithm* m_kv = nullptr;
  FlashAlg* m_flash = nullptr;
  FlashAlg64* m_flash64 = nullptr;
  AlgImagePaging* m_paging = nullptr;
  bool m_started = false;
  bool m_destroyed = false;
  BenchStatus m_destroy_status;
  u32 m_num_blocks = 0, m_pages_per_block = 0, m_page_bytes = 0;
  size_t m_checker_base = 0;
};

}  // namespace sim
