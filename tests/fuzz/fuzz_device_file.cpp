// The job command's kept-device files: a socket's raw device file and the
// list of its factory bad blocks beside it. The input is both: the list
// file holds it, and the device file holds it too (a device file of another
// size than the device's is refused).
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/NandDevice.h"
#include "tests/fuzz/FuzzRig.h"
#include "tools/nandprog/Job.h"
#include "tools/nandprog/JobOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string device = fuzz::ScratchDir() + "/socket1.bin";
  static const std::string list = nandprog::BadListFile(device);
  const nandprog::DeviceShape shape = nandprog::ShapeOf(true);
  if (!fuzz::WriteFile(list, data, size) || !fuzz::WriteFile(device, data, size)) return 0;
  try {
    nandprog::ReadBadList(list, shape.blocks);
  } catch (const nandprog::UsageError&) {
  }
  sim::NandGeometry g = sim::NandGeometry::ThisBuild();
  g.blocks_per_die = shape.blocks;
  g.pages_per_block = shape.pages_per_block;
  sim::NandDevice dev(g);
  std::string error;
  dev.Load(device, 0, sim::WordOrder::HIGH_FIRST, &error);
  return 0;
}
