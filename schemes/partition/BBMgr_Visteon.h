// BBMgr_Visteon: "BBM_Visteon": the QMP layout over 256 partitions, their
// names "QMP Partition 1 Start" .. "QMP Partition 256 Length" formatted as
// they are read (all required), one mark-table entry per spare byte set from
// the mark settings on every page size, no page check, the "SKT %d" wording.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kVisteonFile[] = "..\\BBMgr_Visteon";

namespace qmp {
// The descriptor of the members that format the QMP names as they read them.
constexpr QmpDescriptor FormattedQmpDescriptor(const char* file, const char* dtor_line) {
  return {file, dtor_line, kQmpFormats, true,  kNotEnoughSkt, false,   MARK_BY_SPARE, {},
          {},   0,         false,       nullptr, nullptr,     false,   false};
}
}  // namespace qmp

class BBMgr_Visteon : public qmp::QmpSchemeBody<256> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_Visteon(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
