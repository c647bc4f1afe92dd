/*
 * Checks a configuration and throws std::invalid_argument at the first bad value, with a message
 * that names the field. Nothing is changed or corrected, so a normal return means the checks
 * passed.
 */
#include "sim/Config.h"

#include <stdexcept>

namespace sim {

void Config::Validate() const {
  if (board.type < 0 || board.type > 2) throw std::invalid_argument("Config: board.type must be 0, 1 or 2");
  // The upper bound matches the four-bit field that Board shifts this value into.
  if (board.wait_states < 0 || board.wait_states > 15)
    throw std::invalid_argument("Config: board.wait_states must be 0..15");
  // The two line numbers are checked only without ce_switch; with it they may hold anything.
  if (!adapter.ce_switch) {
    if (adapter.ale_line < 0 || adapter.ale_line > 31) throw std::invalid_argument("Config: adapter.ale_line must be 0..31");
    if (adapter.cle_line < 0 || adapter.cle_line > 31) throw std::invalid_argument("Config: adapter.cle_line must be 0..31");
    if (adapter.ale_line == adapter.cle_line) throw std::invalid_argument("Config: adapter.cle_line equals adapter.ale_line");
  }
  if (adapter.read_dut < -1 || adapter.read_dut > 3) throw std::invalid_argument("Config: adapter.read_dut must be -1..3");
  for (int d = 0; d < 4; ++d) {
    const SocketConfig& s = sockets[d];
    // An absent socket is skipped whole, so its geometry may be invalid.
    if (!s.present) continue;
    std::string where = "Config: sockets[" + std::to_string(d) + "].";
    // Geometry comes first because the bad-block limits below are computed from it. The rethrow
    // adds the socket, as in "Config: sockets[2].geometry: ".
    try {
      s.geometry.Validate();
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(where + "geometry: " + e.what());
    }
    for (const FactoryBadBlock& b : s.factory_bad)
      if (b.block >= s.geometry.Blocks() || b.spare_offset >= s.geometry.SpareBytes())
        throw std::invalid_argument(where + "factory_bad: block " + std::to_string(b.block) + " outside the device");
    for (const auto& f : s.faults)
      if (!f) throw std::invalid_argument(where + "faults: null fault");
  }
}

}  // namespace sim
