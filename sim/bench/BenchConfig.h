// What one bench job is built from: the simulated programmer's Config plus
// the bench's presets (FPGA kind, factory bad blocks, image, settings) and,
// optionally, a test's own device description.
//
// Socket numbering: every index in this config and in the bench's accessors
// is the internal socket n = 0..3 (DUT n+1, bit n of every mask). The host
// and its messages ("Skt%d") number the same socket 4 - n; HostSocket() and
// InternalSocket() convert.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "frame/DevRecords.h"
#include "sim/Config.h"

namespace sim {

constexpr int HostSocket(int n) { return 4 - n; }
constexpr int InternalSocket(int host_socket) { return 4 - host_socket; }

enum class FpgaPreset { STANDARD, ACCELERATED, SUPER_BOOST };

// A device description handed to the engine in-process: the records the
// engine's constructor takes. otp / dies select the constructor overloads
// that take them (null: not given).
struct BenchRecords {
  DEVPARMS parms{};
  std::vector<DEVPINS> pins;
  std::vector<DEVSECTORS> sectors;
  StdNandParamsPins params{};
  NAND_OTP_Info* otp = nullptr;
  NandDieInfo* dies = nullptr;

  // This build's records.
  static BenchRecords ThisBuild();
  // This build's flags, ID and pins on 64 blocks of 8 pages of 2048 + 64
  // bytes, at most 4 bad blocks: for whole-device jobs in tests.
  static BenchRecords Small();
  // Blocks [0, blocks) of pages_per_blk pages of page_bytes each; also sets
  // dev_size and num_sectors.
  void SetBlocks(u32 blocks, u32 pages_per_blk, u32 page_bytes);
  u32 PageBytes() const;
};

// The deterministic demo image: a pattern in the main area of every page,
// 0xFF in the spare areas, over blocks [0, blocks).
std::vector<u8> DemoImage(u32 blocks, u32 pages_per_block, u32 main_bytes, u32 spare_bytes);
// The byte at offset i of the main area of image page `page`.
inline u8 DemoByte(u32 page, u32 i) {
  u32 x = page * 0x9E3779B1u + i * 0x85EBCA77u;
  x ^= x >> 13;
  return (u8)(x ^ (x >> 7));
}

struct BenchConfig : Config {
  BenchConfig();

  // FPGA presets: standard 0x0009 rev 0 (the default), accelerated 0xF116
  // rev 5, Super-Boost 0xF117 rev 2; SetFpgaVersion takes any pair.
  void SetFpga(FpgaPreset p);
  void SetFpgaVersion(u16 version, u8 revision);

  // Factory bad blocks: DUT 1 none, DUT 2 block 3, DUT 3 blocks 5 and 17,
  // DUT 4 block 1 and the last block of its device; for devices of 32
  // blocks or more. The last-block mark follows the device when a
  // description set later (UseRecords, UseSmallDevice) changes its size.
  void UseBadBlockPreset();
  bool BadBlockPresetInUse() const { return m_preset_last != kNoPreset; }
  // One factory bad block on internal socket n, marked at page 0 (and 1).
  void MarkBad(int n, u32 block);

  // The device description: unset = this build's records through the real
  // start-up (module process, AlgoCreate, handshake); set = the engine is
  // created in-process on these records. Set it with UseRecords (or
  // UseSmallDevice), so that the sockets' devices follow it at once; the
  // bench fits them again at Start for a description assigned directly.
  std::optional<BenchRecords> records;
  void UseRecords(BenchRecords r);
  void UseSmallDevice() { UseRecords(BenchRecords::Small()); }
  // The sockets' devices follow the description's geometry and bus width.
  bool devices_from_description = true;
  // Gives the sockets' devices the description's geometry (when
  // devices_from_description) and moves the preset's last-block mark.
  void FitDevicesToDescription();

  // Blocks of the demo image put into host.image at Start when host.image is
  // empty (0: none; the rest of the device reads 0xFF).
  u32 image_blocks = 32;

  // Window size (blocks) of the window helpers and the job runner.
  u32 window_blocks = 16;

 private:
  static constexpr u32 kNoPreset = ~0u;
  void MoveLastBlockMark();
  u32 m_preset_last = kNoPreset;  // the block of DUT 4's last-block mark
};

}  // namespace sim
