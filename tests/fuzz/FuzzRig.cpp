#include "tests/fuzz/FuzzRig.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/Cpu.h"
#include "sim/Rtos.h"

namespace fuzz {
namespace {

// The scheme rig as a plain object: each input gets a fresh set-up and a
// full tear-down, as each test does.
class Rig : public bbmtest::BbmTest {
 public:
  void TestBody() override {}

  void Run(const ImageTable& t, const uint8_t* data, size_t size) {
    sim::checker::Reset();
    sim::Clock::Reset();
    sim::CpuReset();
    sim::ClearDebugLines();
    SetUp();
    std::vector<u8>& img = Config().image;
    img.resize((size_t)t.image_blocks * t.geo.pages * t.geo.PageBytes());
    for (size_t k = 0; k < img.size(); ++k) img[k] = (u8)(k * 7 + (k >> 11));
    const size_t n = std::min({size, t.max_bytes, img.size() - std::min(img.size(), t.offset)});
    std::copy(data, data + n, img.begin() + (long)t.offset);
    for (const auto& s : t.settings) Set(s.first, s.second);

    bbmtest::Raised r;
    BadBlockMgr* m = Construct(t.id, t.geo);
    if (m != nullptr) r = Catch([&] { m->Initialize(); });
    if (m != nullptr && !r.raised) {
      const std::vector<u32> none[4];
      int up = 0;
      r = Catch([&] { up = PowerUpSeries(m, none); });
      if (!r.raised && up == 0) {
        bbmtest::Window w(t.geo, 0, t.image_blocks);
        for (const auto& bp : t.pages) Catch([&] { PageData(m, w, bp.first, bp.second); });
      }
    }
    TearDown();
    sim::RtosTeardown();
  }
};

}  // namespace

void RunImageTable(const ImageTable& t, const uint8_t* data, size_t size) {
  Rig rig;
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
