// Everything a simulated programmer is built from: the host's job
// configuration, the board, the FPGA, the adapter and the four sockets.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "sim/Board.h"
#include "sim/DeviceTiming.h"
#include "sim/Fpga.h"
#include "sim/HostConfig.h"
#include "sim/NandDevice.h"
#include "sim/NandFault.h"
#include "sim/NandGeometry.h"

namespace sim {

struct SocketConfig {
  bool present = true;
  NandGeometry geometry = NandGeometry::ThisBuild();
  DeviceTiming timing;
  std::vector<FactoryBadBlock> factory_bad;
  std::vector<std::shared_ptr<NandFault>> faults;
};

struct Config {
  HostConfig host;
  BoardConfig board;
  FpgaConfig fpga;
  AdapterConfig adapter;
  std::array<SocketConfig, 4> sockets;  // index = DUT - 1

  // Standard FPGA 0x0009 revision 0, board type 1 with 3 wait states, ALE on
  // A28 and CLE on A29 without CE switch, four devices of this build, all
  // sockets active.
  static Config Default() { return Config(); }
  // Throws std::invalid_argument naming the first bad field.
  void Validate() const;
};

}  // namespace sim
