// The descriptor of the QMP members without a page check whose names are
// read from fixed tables: by default the QMP names and no special mark table
// (the engine's own mark check). They differ in their file, their destructor
// line, the wording of the short-partition line, and for some the mark rule
// and the setting names.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

namespace qmp {
constexpr QmpDescriptor PlainQmpDescriptor(const char* file, const char* dtor_line,
                                           const char* wording, MARK_RULE_E mark = MARK_NONE,
                                           const SettingFormats& names = kQmpFormats) {
  return {file,  dtor_line, names, false,   wording, false, mark, {},
          {},    0,         false, nullptr, nullptr, false, false};
}
}  // namespace qmp
