#include "tests/engine/JobFixture.h"

namespace enginetest {

void JobTest::MakeImage() {
  const u64 size = (u64)Blocks() * Pages() * kPageBytes;
  std::vector<u8>& img = cfg.host.image;
  img.resize(size);
  for (u64 i = 0; i < size; ++i) {
    const u64 row = i / kPageBytes;
    img[i] = (u8)(i * 7 + row * 13 + (i >> 11));
  }
  for (u32 b = 0; b < Blocks(); ++b)
    for (u32 p = 0; p < 2; ++p) img[(u64)Row(b, p) * kPageBytes + 2048] = 0xFF;
}

void JobTest::PoweredJob() {
  if (cfg.host.image.empty()) MakeImage();
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
}

namespace {
sim::OpResult Paged(sim::Host& h, AlgorithmTypes::DEV_OP_E op, u32 first, u32 count,
                    const std::function<int(ImagePageInfo&)>& fn) {
  std::vector<sim::OpResult> rs = h.RunPaged(op, first, count, fn);
  return rs.empty() ? sim::OpResult() : rs.back();
}
}  // namespace

sim::OpResult JobTest::Program(u32 first, u32 count) {
  return Paged(host(), AlgorithmTypes::PROGRAM, first, count,
               [&](ImagePageInfo& w) { return eng->Program(w); });
}

sim::OpResult JobTest::Verify(u32 first, u32 count, AlgorithmTypes::DEV_OP_E op) {
  return Paged(host(), op, first, count, [&](ImagePageInfo& w) { return eng->Verify(w); });
}

sim::OpResult JobTest::Read(u32 first, u32 count) {
  return Paged(host(), AlgorithmTypes::READ, first, count,
               [&](ImagePageInfo& w) { return eng->Read(w); });
}

std::vector<u8> JobTest::ImagePage(u32 block, u32 page) {
  const u64 off = (u64)Row(block, page) * kPageBytes;
  const std::vector<u8>& img = host().Image();
  std::vector<u8> v(kPageBytes, 0xFF);
  for (u32 i = 0; i < kPageBytes && off + i < img.size(); ++i) v[i] = img[off + i];
  return v;
}

std::vector<u8> JobTest::DevicePage(int dut, u32 block, u32 page) {
  return prog().Device(dut)->ReadPage(Row(block, page));
}

bool JobTest::Programmed(int dut, u32 block, u32 page) {
  return prog().Device(dut)->Programmed(Row(block, page));
}

::testing::AssertionResult JobTest::Holds(int dut, u32 logical, u32 phys) {
  for (u32 p = 0; p < Pages(); ++p)
    if (DevicePage(dut, phys, p) != ImagePage(logical, p))
      return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block " << phys << " page "
                                           << p << " does not hold image block " << logical;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult JobTest::Untouched(int dut, u32 phys) {
  for (u32 p = 0; p < Pages(); ++p)
    if (prog().Device(dut)->ProgramsOf(Row(phys, p)) != 0)
      return ::testing::AssertionFailure()
             << "DUT " << dut + 1 << " block " << phys << " page " << p << " was programmed";
  return ::testing::AssertionSuccess();
}

u8 JobTest::FailedMask() {
  u8 m = 0;
  for (int d = 0; d < 4; ++d)
    if (host().StateOf(4 - d) == sim::SocketState::Failed) m |= (u8)(1u << d);
  return m;
}

}  // namespace enginetest
