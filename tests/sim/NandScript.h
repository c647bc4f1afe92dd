// Drives one simulated NAND device cycle by cycle, the way the FPGA would,
// for device tests that need no bus. Waits advance the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "frame/DevRecords.h"
#include "sim/Clock.h"
#include "sim/NandDevice.h"

namespace test {

class NandScript {
 public:
  explicit NandScript(sim::NandDevice& d, u32 ce = PIN_CE) : m_d(d) {
    d.SetPower(true);
    d.SetWp(true);
    d.SetCe(ce, false);
  }
  sim::NandDevice& dev() { return m_d; }
  const sim::NandGeometry& geo() const { return m_d.Geometry(); }

  void Cmd(u8 c) { m_d.Command(c); }
  void Addr(u8 a) { m_d.Address(a); }
  u16 Out() { return m_d.DataOut(); }
  void In(u16 w) { m_d.DataIn(w); }

  // Column (bus words) and row cycles, low byte first.
  void Address(u32 col, u32 row) {
    for (int i = 0; i < geo().ColCycles(); ++i) Addr((u8)(col >> (8 * i)));
    RowAddress(row);
  }
  void RowAddress(u32 row) {
    for (int i = 0; i < geo().RowCycles(); ++i) Addr((u8)(row >> (8 * i)));
  }
  // 70h, then status reads until ready (bounded); returns the final status.
  u8 WaitReady() {
    Cmd(0x70);
    u8 s = (u8)Out();
    for (int i = 0; i < 100000 && !(s & 0x40); ++i) {
      sim::Clock::Advance(1);
      s = (u8)Out();
    }
    return s;
  }
  // Bytes of a page in bus words: 8-bit one byte a word, 16-bit high byte first.
  void Words(const std::vector<u8>& bytes) {
    if (geo().bus_width == 8) {
      for (u8 b : bytes) In(b);
    } else {
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) In((u16)(bytes[i] << 8 | bytes[i + 1]));
    }
  }
  u8 Program(u32 row, const std::vector<u8>& bytes, u32 col = 0) {
    Cmd(0x80);
    Address(col, row);
    Words(bytes);
    Cmd(0x10);
    return WaitReady();
  }
  u8 Erase(u32 block) {
    Cmd(0x60);
    RowAddress(block * geo().pages_per_block);
    Cmd(0xD0);
    return WaitReady();
  }
  // Large page: 00h, address, 30h, wait, 00h; then 'n' bytes.
  std::vector<u8> Read(u32 row, u32 n, u32 col = 0) {
    Cmd(0x00);
    Address(col, row);
    if (!geo().SmallPage()) Cmd(0x30);
    WaitReady();
    Cmd(0x00);
    return OutBytes(n);
  }
  std::vector<u8> OutBytes(u32 n) {
    std::vector<u8> v;
    while (v.size() < n) {
      u16 w = Out();
      if (geo().bus_width == 16) v.push_back((u8)(w >> 8));
      v.push_back((u8)w);
    }
    v.resize(n);
    return v;
  }
  std::vector<u8> Id(u32 n) {
    Cmd(0x90);
    Addr(0x00);
    std::vector<u8> v;
    for (u32 i = 0; i < n; ++i) v.push_back((u8)Out());
    return v;
  }
  u8 Reset() {
    Cmd(0xFF);
    return WaitReady();
  }

 private:
  sim::NandDevice& m_d;
};

}  // namespace test
