/*
 * Holds the one tick counter behind Clock's static methods.
 */
#include "sim/Clock.h"

namespace sim {
u64 g_ticks = 0;
}
