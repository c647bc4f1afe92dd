/*
 * Issues NAND command, address and read cycles through a hardware-layer object for tests. The
 * constructor must finish its set-up before any cycle is sent. Run hands work to the bench, so a
 * raised error becomes a test failure; Cmd, Addr and ReadSetUp do not wrap themselves, so callers
 * put them inside Run, as MarkRead does.
 */
#include "tests/sim/BenchHw.h"

#include <gtest/gtest.h>

#include "sim/Clock.h"

namespace simtest {

BenchHw::BenchHw(sim::Bench& b) : m_b(b), m_pages_per_block(b.PagesPerBlock()) {
  m_api = NANDHardwareAPI::CreateObj();
  if (!m_api) {
    ADD_FAILURE() << "no room in the pool for the hardware layer";
    return;
  }
  sim::OpResult r = b.Run(AlgorithmTypes::DEV_OP_NONE, [&] { return m_api->Initialize(&b.GetHost(), false); });
  EXPECT_TRUE(r.ok()) << r.Describe();
  b.Prog().PowerSockets();
  Run([&] {
    m_api->InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A28, PIN_A29);
    m_api->PinSet(PIN_CE, PIN_LOW);
    m_api->PinSet(PIN_WP, PIN_HIGH);
    if (m_api->SpeedUpInstalled()) {
      NAND_API_PARMS p{kPageBytes, 4, 8, 3, 1, 0};
      m_api->SM_InitNandParameters(&p);
    }
  });
}

BenchHw::~BenchHw() {
  if (m_api) m_api->DeleteObj();
}

void BenchHw::Run(const std::function<void()>& fn) {
  sim::OpResult r = m_b.Run(AlgorithmTypes::DEV_OP_NONE, [&] {
    fn();
    return 0;
  });
  EXPECT_TRUE(r.ok()) << r.Describe();
}

void BenchHw::SeqAddr(const u32 (&blocks)[4], u32 page, u32 (&out)[5]) const {
  for (u32& w : out) w = 0;
  for (int d = 0; d < 4; ++d) {
    // With 64 pages per block, block 20 page 2 is row 1282 = 0x0502: lane d gets 0x02 in out[2],
    // 0x05 in out[3] and 0 in out[4].
    const u32 row = blocks[d] * m_pages_per_block + page;
    for (int i = 0; i < 3; ++i) out[2 + i] |= ((row >> (8 * i)) & 0xFF) << (8 * d);
  }
}

void BenchHw::Cmd(u8 c) {
  m_api->SetCLE(true);
  *m_api->m_GangData_p = c;
  m_api->SetCLE(false);
}

void BenchHw::Addr(const u32 (&blocks)[4], u32 page, u32 col) {
  u32 words[5];
  SeqAddr(blocks, page, words);
  // The multiply copies one byte into all four lanes, since the sockets share the column: 2048
  // gives 0 here and 0x08080808 in words[1].
  words[0] = (col & 0xFF) * 0x01010101u;
  words[1] = (col >> 8) * 0x01010101u;
  for (int c = 0; c < 4; ++c) {  // two column and two row cycles
    u16 a[4];
    for (int d = 0; d < 4; ++d) a[d] = (u16)((words[c] >> (8 * d)) & 0xFF);
    m_api->AddrWriteSet(a);
  }
}

void BenchHw::ReadSetUp(const u32 (&blocks)[4], u32 page, u32 col) {
  Cmd(0x00);
  Addr(blocks, page, col);
  Cmd(0x30);
  sim::Clock::Advance(1000);  // past the read busy time
}

u16 BenchHw::MarkRead(const u32 (&blocks)[4]) {
  u16 mask = 0;
  Run([&] {
    ReadSetUp(blocks, 0, kPageBytes - 64);
    const u8 good = 0xFF;
    mask = m_api->DataCompareBuff8(&good, 1);
  });
  return mask;
}

}  // namespace simtest
