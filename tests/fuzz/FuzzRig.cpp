#include "tests/fuzz/FuzzRig.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/Cpu.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SmallLayout.h"

namespace fuzz {
namespace {

// With FUZZ_REFUSALS set to a file name, every answer the inputs got (a
// raised error with its code and text, an event-log line, a failed socket)
// is counted and the counts are written there at exit: which of the
// scheme's refusals the corpus and the run reach.
std::map<std::string, size_t>* Answers() {
  static std::map<std::string, size_t>* answers = [] {
    if (std::getenv("FUZZ_REFUSALS") == nullptr) return (std::map<std::string, size_t>*)nullptr;
    std::atexit([] {
      FILE* f = std::fopen(std::getenv("FUZZ_REFUSALS"), "w");
      if (f == nullptr) return;
      for (const auto& a : *Answers()) std::fprintf(f, "%zu\t%s\n", a.second, a.first.c_str());
      std::fclose(f);
    });
    return new std::map<std::string, size_t>;
  }();
  return answers;
}

void Count(const std::string& answer) {
  if (Answers() != nullptr) ++(*Answers())[answer];
}

void Count(const bbmtest::Raised& r) {
  if (r.raised) Count("raised " + std::to_string(r.code) + " " + r.text);
}

void CountLog(const std::vector<std::string>& log) {
  for (const std::string& l : log) Count("logged " + l);
}

// The image pattern of a size, made once: the per-byte loop under the
// fuzzer's instrumentation costs more than the scheme's set-up.
const std::vector<u8>& Pattern(size_t bytes) {
  static std::vector<u8>* made = new std::vector<u8>;
  if (made->size() != bytes) {
    made->resize(bytes);
    for (size_t k = 0; k < bytes; ++k) (*made)[k] = (u8)(k * 7 + (k >> 11));
  }
  return *made;
}

// The simulator's process-wide state, as a fresh test process has it.
void SimReset() {
  sim::checker::Reset();
  sim::Clock::Reset();
  sim::CpuReset();
  sim::ClearDebugLines();
}

// The scheme rig as a plain object: each input gets a fresh set-up and a
// full tear-down, as each test does.
class Rig : public bbmtest::BbmTest {
 public:
  void TestBody() override {}

  void Run(const ImageTable& t, const uint8_t* data, size_t size) {
    SimReset();
    SetUp();
    if (t.device_bytes != 0) Config().device_size = t.device_bytes;
    std::vector<u8>& img = Config().image;
    img = Pattern((size_t)t.image_blocks * t.geo.pages * t.geo.PageBytes());
    for (const auto& f : t.fixed)
      if (f.first < img.size())
        std::copy(f.second.begin(), f.second.begin() + (long)std::min(f.second.size(), img.size() - f.first),
                  img.begin() + (long)f.first);
    const size_t n = std::min({size, t.max_bytes, img.size() - std::min(img.size(), t.offset)});
    std::copy(data, data + n, img.begin() + (long)t.offset);
    for (const auto& s : t.settings) Set(s.first, s.second);

    bbmtest::Raised r;
    BadBlockMgr* m = Construct(t.id, t.geo);
    if (m != nullptr) r = Catch([&] { m->Initialize(); });
    Count(r);
    if (m != nullptr && !r.raised) {
      int up = 0;
      r = Catch([&] { up = PowerUpSeries(m, t.bad); });
      Count(r);
      if (!r.raised && up != 0) Count("power-up answered " + std::to_string(up));
      if (!r.raised && up == 0) {
        bbmtest::Window w(t.geo, 0, t.window_blocks != 0 ? t.window_blocks : t.image_blocks);
        for (const auto& bp : t.pages) Count(Catch([&] { PageData(m, w, bp.first, bp.second); }));
        Count("pages given");
      }
    }
    CountLog(EventLog());
    TearDown();
    sim::RtosTeardown();
  }
};

void Count(const sim::OpResult& r) {
  if (!r.ok()) Count("failed: " + enginetest::ErrorOf(r) + " (" + r.Describe() + ")");
}

// The whole-job fixture as a plain object, one job per input.
class DeviceRig : public enginetest::JobTest {
 public:
  void TestBody() override {}

  void Run(const DeviceTable& t, const uint8_t* data, size_t size) {
    SimReset();
    SetUp();
    Set("Bad block handling type", t.id);
    for (const auto& s : t.settings) Set(s.first, s.second);
    UseSmallJobDevice();
    rec.sects = enginetest::SmallDeviceSectors();  // the engine reads the small layout too
    MakeImage(std::max<u32>(t.program_blocks, 1));  // the host pads the rest with 0xFF
    StartHost();
    const sim::OpResult made = EngineTest::Run([&] {
      eng = Create();
      return eng ? 0 : 1;
    });
    if (made.ok()) {
      view()->ProgApiPtrSet(&host());
      const sim::OpResult init = Initialize();
      Count(init);
      if (init.ok()) {
        const size_t page_bytes = PageBytes();
        size_t at = 0;
        for (const auto& bp : t.pages) {
          if (at >= size) break;
          std::vector<u8> page(page_bytes, 0xFF);
          const size_t place = std::min<size_t>(t.part_at, page_bytes);
          const size_t room = t.part_bytes != 0 ? std::min<size_t>(t.part_bytes, page_bytes - place) : page_bytes - place;
          const size_t n = std::min(room, size - at);
          std::copy(data + at, data + at + n, page.begin() + (long)place);
          at += n;
          for (int d = 0; d < 4; ++d) prog().Device(d)->Poke(Row(bp.first, bp.second), 0, page);
        }
        const sim::OpResult up = PowerUp();
        Count(up);
        if (FailedMask() != 0) Count("sockets failed at power-up: mask " + std::to_string(FailedMask()));
        if (up.ok() && FailedMask() != 0x0F && t.program_blocks != 0) {
          const sim::OpResult erased = Erase();
          Count(erased);
          if (erased.ok()) {
            const sim::OpResult programmed = Program(0, t.program_blocks);
            Count(programmed);
            if (programmed.ok()) Count("programmed");
          }
        }
      }
      CountLog(EventLog());
    }
    Destroy();
    if (PoolLive() != 0) Abort("pool entries left");
    host().EndJob();
    if (!host().Leaks().empty()) Abort("host memory leaked");
    m_prog.reset();
    sim::RtosTeardown();
  }

 private:
  static void Abort(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
};

}  // namespace

void RunImageTable(const ImageTable& t, const uint8_t* data, size_t size) {
  Rig rig;
  rig.Run(t, data, size);
}

void RunDeviceTable(const DeviceTable& t, const uint8_t* data, size_t size) {
  DeviceRig rig;
  rig.Run(t, data, size);
}

// Kept for the exit handler: never destroyed.
static std::vector<std::string>& Written() {
  static std::vector<std::string>* files = new std::vector<std::string>;
  return *files;
}

// The scratch files and their directory go when the fuzzer exits.
static void RemoveScratch() {
  for (const std::string& f : Written()) std::remove(f.c_str());
  rmdir(ScratchDir().c_str());
}

const std::string& ScratchDir() {
  static const std::string* dir = [] {
    char tmpl[] = "/tmp/nandfuzz.XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (d == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit(RemoveScratch);
    return new std::string(d);
  }();
  return *dir;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  if (std::find(Written().begin(), Written().end(), path) == Written().end()) Written().push_back(path);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz
