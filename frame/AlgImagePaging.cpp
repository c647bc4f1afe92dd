/*
 * Says yes to the paging query alone, and even then leaves a given *out null.
 */
#include "frame/AlgImagePaging.h"

AlgImagePaging::~AlgImagePaging() {}

bool AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
  if (out) *out = nullptr;
  return query == AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING;
}
