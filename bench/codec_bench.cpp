// Codec throughput: one benchmark per codec engine, through the library
// functions the schemes call, on the unit the callers encode and again over a
// 2048-byte page where the callers encode a page unit by unit.
//
// Every benchmark reports "MB/s" (10^6 bytes of data a second) beside its
// family's floor and goal, so that one run shows which engine is short.
// zlib's crc32 and libfec's encode_rs_int run in the same process as anchors:
// they tell a slow machine from slow code.
#include <benchmark/benchmark.h>
#include <zlib.h>

extern "C" {
#include <fec.h>  // declares no C linkage of its own
}

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ecc/Monahans_BCH.h"
#include "ecc/bch.h"
#include "ecc/bch_table_lib.h"
#include "ecc/crc.h"
#include "ecc/free_functions.h"
#include "ecc/hamming.h"
#include "ecc/rs.h"

namespace {

// ---- Floors and goals, MB/s (10^6 bytes) ------------------------------------

enum Family { HAMMING, CRC32, OTHER_CRC, RS, BCH_LOW_T, BCH_HIGH_T, ANCHOR };

struct Floor {
  const char* family;
  double floor_mbps;  // 0: none (the anchors)
  const char* goal;   // what the family aims at, measured side by side
};

const Floor kFloors[] = {
    {"Hamming", 1000, "1500 MB/s"},
    {"CRC-32 (reflected, MSB-first)", 1000, "at least zlib crc32"},
    {"other CRCs and checksums", 300, ""},
    {"Reed-Solomon", 150, "faster than libfec encode_rs_int"},
    {"BCH t <= 8", 250, "about 1000 MB/s (t = 4: 1300, t = 8: 900)"},
    {"BCH t >= 12", 100, ""},
    {"anchor", 0, ""},
};

// ---- The engines --------------------------------------------------------------

// One call encodes the unit at `in` (unit bytes) into `out`.
using Encode = std::function<void(u8* in, u8* out)>;

struct Engine {
  const char* name;
  Family family;
  size_t unit;      // data bytes a call
  int per_page;     // units in a 2048-byte page when callers go unit by unit; 0: none
  double goal_mbps; // numeric goal for this engine, 0 when the goal is relative
  Encode fn;
};

codeparams* BttsParams() {
  static codeparams cp;
  static decparams dp;
  static bool done = (initialize_BCH(&cp, &dp), true);
  (void)done;
  return &cp;
}

// libfec's Reed-Solomon encoder with the i.MX NFC parameters: 9-bit symbols,
// x^9 + x^4 + 1, first root 1, 8 parity symbols, 41 padding symbols.
struct FecRs {
  void* h = init_rs_int(9, 0x211, 1, 1, 8, 41);
  std::vector<unsigned> data = std::vector<unsigned>(511 - 41 - 8);
  unsigned parity[8] = {};
  FecRs() {
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned>((i * 37 + 11) & 0x1FF);
  }
  ~FecRs() { free_rs_int(h); }
};

FecRs& Fec() {
  static FecRs fec;
  return fec;
}

const std::vector<Engine>& Engines() {
  static const std::vector<Engine> engines = {
      // Hamming
      {"EccGen3", HAMMING, 512, 4, 1500, [](u8* in, u8*) { benchmark::DoNotOptimize(EccGen3(in, false)); }},
      {"ECC_Monahans_6BYTE/type2", HAMMING, 512, 4, 1500,
       [](u8* in, u8* out) { benchmark::DoNotOptimize(ECC_Monahans_6BYTE(in, out, 2)); }},
      {"MtkCode512", HAMMING, 512, 4, 1500, [](u8* in, u8* out) { ecc::MtkCode512(in, out); }},
      {"SmartMediaEcc21", HAMMING, 256, 8, 1500,
       [](u8* in, u8* out) { benchmark::DoNotOptimize(SmartMediaEcc21(in, out, out + 1, out + 2)); }},
      {"XilinxCode512", HAMMING, 512, 4, 1500,
       [](u8* in, u8* out) { benchmark::DoNotOptimize(ecc::XilinxCode512(in, out, 0)); }},
      // CRCs and checksums
      {"Crc32/2048", CRC32, 2048, 0, 0, [](u8* in, u8*) { benchmark::DoNotOptimize(ecc::Crc32(in, 2048)); }},
      {"Crc32/60", CRC32, 60, 0, 0, [](u8* in, u8*) { benchmark::DoNotOptimize(ecc::Crc32(in, 60)); }},
      {"calc_crc(PalmCrc)/2048", CRC32, 2048, 0, 0,
       [](u8* in, u8*) { benchmark::DoNotOptimize(ecc::PalmCrc(in, 2048)); }},
      {"Crc16Mcrf4xx(GenerateECCandCRC_512)", OTHER_CRC, 512, 4, 0,
       [](u8* in, u8*) { benchmark::DoNotOptimize(ecc::Crc16Mcrf4xx(in, 512)); }},
      {"crc32word(ZimgCrc)", OTHER_CRC, 2048, 0, 0,
       [](u8* in, u8*) { benchmark::DoNotOptimize(ecc::ZimgCrc(in, 2048)); }},
      {"CalculateChecksumI4(IceraChecksum)", OTHER_CRC, 512, 4, 0,
       [](u8* in, u8*) { benchmark::DoNotOptimize(ecc::IceraChecksum(in, 512)); }},
      // Reed-Solomon
      {"calc_ecc", RS, 519, 4, 0, [](u8* in, u8* out) { calc_ecc(in, out); }},
      {"Rbalge14Code", RS, 518, 4, 0,
       [](u8* in, u8* out) {
         std::memcpy(out, in + 512, 6);  // spare[0..5] are covered symbols
         ecc::Rbalge14Code(in, out);
       }},
      {"PantechH9Code", RS, 520, 4, 0, [](u8* in, u8* out) { ecc::PantechH9Code(in, out); }},
      // BCH t = 4
      {"BchSerialCodeD(HUMAX)", BCH_LOW_T, 521, 4, 1300,
       [](u8* in, u8* out) { benchmark::DoNotOptimize(ecc::BchSerialCodeD(in, out, 4224, 4168, 521, 7)); }},
      {"BCH_4bits_m13", BCH_LOW_T, 512, 4, 1300, [](u8* in, u8* out) { BCH_4bits_m13(in, out, 512, 8); }},
      // BCH t = 8
      {"bch_compute_checks", BCH_LOW_T, 512, 4, 900,
       [](u8* in, u8* out) { benchmark::DoNotOptimize(bch_compute_checks(BttsParams(), in, out)); }},
      {"Imx28Code", BCH_LOW_T, 512, 4, 900, [](u8* in, u8* out) { ecc::Imx28Code(in, 512, out); }},
      // BCH t = 12
      {"SnsCode", BCH_HIGH_T, 1033, 2, 0,
       [](u8* in, u8* out) {
         std::memcpy(out, in + 1024, 9);  // spare[0..8] are covered
         ecc::SnsCode(in, out);
       }},
      {"Rba4bcmCode/t12", BCH_HIGH_T, 512, 4, 0,
       [](u8* in, u8* out) { benchmark::DoNotOptimize(ecc::Rba4bcmCode(in, out, 4252, 4096, 12, 512, 20)); }},
      // BCH t = 16
      {"CalBootRomEcc", BCH_HIGH_T, 2080, 0, 0, [](u8* in, u8* out) { CalBootRomEcc(in, out); }},
      // BCH t = 18
      {"SgCode32(Ecc_bch_1kIn_Out32Byte)", BCH_HIGH_T, 1024, 2, 0,
       [](u8* in, u8* out) { ecc::SgCode32(in, out); }},
      {"StPageCode/2112", BCH_HIGH_T, 2048, 0, 0,
       [](u8* in, u8*) { benchmark::DoNotOptimize(ecc::StPageCode(in, 2112, 2048)); }},
      // Anchors
      {"anchor/zlib_crc32/2048", ANCHOR, 2048, 0, 0,
       [](u8* in, u8*) { benchmark::DoNotOptimize(crc32(0, in, 2048)); }},
      {"anchor/zlib_crc32/60", ANCHOR, 60, 0, 0, [](u8* in, u8*) { benchmark::DoNotOptimize(crc32(0, in, 60)); }},
      {"anchor/libfec_encode_rs_int", ANCHOR, 519, 4, 0,
       [](u8*, u8*) {
         FecRs& f = Fec();
         encode_rs_int(f.h, f.data.data(), f.parity);
         benchmark::DoNotOptimize(f.parity);
       }},
  };
  return engines;
}

void Run(benchmark::State& state, const Engine& e, int units) {
  // Room for a page of units and for the spare-covering rules' extra bytes.
  std::vector<u8> in(e.unit * units + 4096), out(4096);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<u8>(i * 131 + (i >> 7) * 17 + 5);
  for (auto _ : state) {
    for (int u = 0; u < units; ++u) e.fn(in.data() + e.unit * u, out.data());
    benchmark::ClobberMemory();
  }
  const double bytes = static_cast<double>(e.unit) * units;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  const Floor& f = kFloors[e.family];
  if (f.floor_mbps > 0) state.counters["floor"] = f.floor_mbps;
  if (e.goal_mbps > 0) state.counters["goal"] = e.goal_mbps;
  std::string label = f.family;
  if (e.goal_mbps <= 0 && *f.goal) label += std::string(", goal ") + f.goal;
  state.SetLabel(label);
}

void PrintFloors() {
  std::printf("Floors and goals (MB = 10^6 bytes):\n");
  for (const Floor& f : kFloors) {
    if (f.floor_mbps <= 0) continue;
    std::printf("  %-32s floor %6.0f MB/s%s%s\n", f.family, f.floor_mbps, *f.goal ? ", goal " : "", f.goal);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Engine& e : Engines()) {
    benchmark::RegisterBenchmark(e.name, [&e](benchmark::State& s) { Run(s, e, 1); });
    if (e.per_page > 0) {
      const std::string page = std::string(e.name) + "/page" + std::to_string(e.per_page) + "x" +
                               std::to_string(e.unit);
      benchmark::RegisterBenchmark(page.c_str(), [&e](benchmark::State& s) { Run(s, e, e.per_page); });
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrintFloors();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
