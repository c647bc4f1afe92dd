// BBMgr_HarmanMPF: "Harman Multiple Partition style": the QMP layout with a 64-entry mark
// table set from the mark settings whatever the page, no page check, the
// "DUT%d" wording.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kHarmanMPFFile[] = "..\\BBMgr_HarmanMPF";

class BBMgr_HarmanMPF : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;
  // The Harman descriptor under another file name and destructor line.
  static constexpr qmp::QmpDescriptor DescriptorFor(const char* file, const char* dtor_line) {
    return {file,
            dtor_line,
            qmp::kQmpFormats,
            false,
            qmp::kNotEnoughDut,
            false,
            qmp::MARK_64,
            {},
            {},
            0,
            false,
            nullptr,
            nullptr,
            false};
  }

  template <class... A>
  explicit BBMgr_HarmanMPF(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
