// The descriptor of the QMP members that keep the engine's own mark check:
// the QMP names, no special mark table, no page check. They differ in their
// file, their destructor line and the wording of the short-partition line.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

namespace qmp {
constexpr QmpDescriptor PlainQmpDescriptor(const char* file, const char* dtor_line,
                                           const char* wording) {
  return {file,  dtor_line, kQmpFormats, false, wording, false,   MARK_NONE, {},
          {},    0,         false,       nullptr, nullptr, false, false};
}
}  // namespace qmp
