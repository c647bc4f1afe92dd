// One socket of the programmer: a device (or none) and the programmer's
// drivers in front of it.
#pragma once
#include <memory>

#include "sim/NandDevice.h"

namespace sim {

struct Socket {
  std::unique_ptr<NandDevice> device;  // null: empty socket
  bool io_enabled = false;             // the programmer drives the device's I/O
  bool Powered() const { return device && device->Powered(); }
};

}  // namespace sim
