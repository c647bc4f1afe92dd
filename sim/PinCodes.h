// Pin codes the simulated hardware reacts to (the host's pin names).
#pragma once

namespace sim {

constexpr int kPinCeAlt = 4;
constexpr int kPinCe = 8;
constexpr int kPinWp = 12;
constexpr int kPinA0 = 160;
constexpr int kPinA31 = 191;

}  // namespace sim
