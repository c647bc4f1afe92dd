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
  m_preset_last = sockets[3].geometry.Blocks() - 1;
  MarkBad(3, m_preset_last);
}

void BenchConfig::MoveLastBlockMark() {
  if (!BadBlockPresetInUse()) return;
  const u32 last = sockets[3].geometry.Blocks() - 1;
  for (FactoryBadBlock& b : sockets[3].factory_bad)
    if (b.block == m_preset_last) b.block = last;
  m_preset_last = last;
}

void BenchConfig::UseRecords(BenchRecords r) {
  records = std::move(r);
  FitDevicesToDescription();
}

void BenchConfig::FitDevicesToDescription() {
  if (records && devices_from_description) {
    const BenchRecords& r = *records;
    for (SocketConfig& s : sockets) {
      NandGeometry& g = s.geometry;
      g.main_words = r.params.mainarea_sz;
      g.spare_words = r.params.spare_sz;
      g.pages_per_block = r.params.pages_per_blk;
      g.blocks_per_die = r.params.dev_blocks / (g.dies ? g.dies : 1);
      g.bus_width = r.parms.data_width;
      // The address cycles follow the description's address style, not the size.
      g.col_cycles = g.SmallPage() ? 1 : 2;
      g.row_cycles = (r.params.ale_style & 1) ? 3 : 2;
      if (g.row_cycles == 2 && (u64)g.PagesPerDie() > 0x10000) g.row_cycles = 3;
    }
  }
  MoveLastBlockMark();
}

}  // namespace sim
