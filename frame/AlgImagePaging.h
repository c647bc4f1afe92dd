// AlgImagePaging: the operations on one window of the image (ImagePageInfo).
// An interface without data; the whole algorithm object derives from it first.
#pragma once
#include "frame/AlgorithmTypes.h"

class AlgImagePaging {
 public:
  virtual ~AlgImagePaging();
  virtual int Program(ImagePageInfo& info) = 0;
  virtual int Verify(ImagePageInfo& info) = 0;
  virtual int VerifySecProt() = 0;
  virtual int Read(ImagePageInfo& info) = 0;
  // Clears *out when out is given; only paged operations are supported here.
  virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out);
};
