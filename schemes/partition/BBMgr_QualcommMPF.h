// BBMgr_QualcommMPF: "Qualcomm Multiple Partition style", the defining
// member of the QMP family: the QMP names "QMP Partition 1 Start" .. "QMP
// Partition 16 Length", one mark-table entry per spare byte set from the
// mark settings, the page check, the "SKT %d" wording.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kQualcommMPFFile[] = "..\\BBMgr_QualcommMPF";

class BBMgr_QualcommMPF : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;
  // The QMP descriptor under another registry file name (the subclasses').
  static constexpr qmp::QmpDescriptor DescriptorFor(const char* file) {
    return {file,
            "BBMgr_QualcommMPF: dtor\n",
            qmp::kQmpFormats,
            false,
            qmp::kNotEnoughSkt,
            true,
            qmp::MARK_BY_SPARE,
            {},
            {},
            0,
            false,
            nullptr,
            nullptr,
            false};
  }

  template <class... A>
  explicit BBMgr_QualcommMPF(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

 protected:
  // For subclasses registered under their own file name.
  template <class... A>
  explicit BBMgr_QualcommMPF(const qmp::QmpDescriptor& desc, A... a) : QmpSchemeBody(desc, a...) {}
};
