#include "sim/bench/BenchConfig.h"

#include "frame/DeviceDef.h"

namespace sim {

BenchRecords BenchRecords::ThisBuild() {
  BenchRecords r;
  r.parms = devdef::_parms;
  r.pins.assign(devdef::_pins, devdef::_pins + devdef::kNumPins);
  r.sectors.assign(devdef::_sects, devdef::_sects + devdef::kNumBlocks);
  r.params = devdef::alg_params;
  return r;
}

BenchRecords BenchRecords::Small() {
  BenchRecords r = ThisBuild();
  r.SetBlocks(64, 8, devdef::kPageBytes);
  r.params.blk_bad_max = 4;
  return r;
}

void BenchRecords::SetBlocks(u32 blocks, u32 pages_per_blk, u32 page_bytes) {
  u32 block_bytes = pages_per_blk * page_bytes;
  sectors.resize(blocks);
  for (u32 i = 0; i < blocks; ++i) sectors[i] = DEVSECTORS{i * block_bytes, i * block_bytes + block_bytes - 1};
  parms.dev_size = blocks * block_bytes;
  parms.num_sectors = blocks;
  params.dev_blocks = params.img_blocks = blocks;
  params.pages_per_blk = pages_per_blk;
}

u32 BenchRecords::PageBytes() const {
  return (params.mainarea_sz + params.spare_sz) * (parms.data_width == 16 ? 2 : 1);
}

std::vector<u8> DemoImage(u32 blocks, u32 pages_per_block, u32 main_bytes, u32 spare_bytes) {
  const u32 page_bytes = main_bytes + spare_bytes;
  std::vector<u8> img((size_t)blocks * pages_per_block * page_bytes, 0xFF);
  u8* p = img.data();
  for (u32 pg = 0; pg < blocks * pages_per_block; ++pg, p += page_bytes)
    for (u32 i = 0; i < main_bytes; ++i) p[i] = DemoByte(pg, i);
  return img;
}

BenchConfig::BenchConfig() { host.settings["Bad block handling type"] = 1; }

void BenchConfig::SetFpga(FpgaPreset p) {
  switch (p) {
    case FpgaPreset::STANDARD: SetFpgaVersion(0x0009, 0); break;
    case FpgaPreset::ACCELERATED: SetFpgaVersion(0xF116, 5); break;
    case FpgaPreset::SUPER_BOOST: SetFpgaVersion(0xF117, 2); break;
  }
}

void BenchConfig::SetFpgaVersion(u16 version, u8 revision) {
  fpga.version = version;
  fpga.revision = revision;
}

void BenchConfig::MarkBad(int n, u32 block) {
  FactoryBadBlock b;
  b.block = block;
  b.pages = {0, 1};
  sockets[n].factory_bad.push_back(b);
}

void BenchConfig::UseBadBlockPreset() {
  for (SocketConfig& s : sockets) s.factory_bad.clear();
  MarkBad(1, 3);
  MarkBad(2, 5);
  MarkBad(2, 17);
  MarkBad(3, 1);
  // The last block of DUT 4's device; a description set later moves it at Start.
  MarkBad(3, ~0u);
}

}  // namespace sim
