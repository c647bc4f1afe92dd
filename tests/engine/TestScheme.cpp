#include "tests/engine/TestScheme.h"

#include <cstdint>

namespace enginetest {

TestSchemeAnswers TestScheme::answers;

namespace {
bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  switch (q) {
    case BadBlockMgr::BB_SUPPORT_QUERY_NAME:
      *answer = const_cast<char*>("Engine test scheme");
      return true;
    case BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID:
      *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(kTestSchemeId));
      return true;
    case BadBlockMgr::BB_SUPPORT_QUERY_FILE_NAME:
      *answer = const_cast<char*>("TestScheme.cpp");
      return true;
    case BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR:
      *reinterpret_cast<BadBlockMgr::BB_CONSTRUCT_FP*>(answer) = &TestScheme::Construct;
      return true;
  }
  return false;
}
}  // namespace

void TestScheme::Register() {
  static bool done = false;
  if (done) return;
  done = true;
  BadBlockMgr::AddBBScheme(&Query);
}

}  // namespace enginetest
