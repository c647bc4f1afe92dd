// The job command's settings file: NAME=VALUE lines, comments, quoting, and
// the values read as numbers.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "tests/fuzz/FuzzRig.h"
#include "tools/nandprog/JobOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchDir() + "/settings.txt";
  if (!fuzz::WriteFile(path, data, size)) return 0;
  std::map<std::string, std::string> settings, origin;
  try {
    nandprog::ReadSettingsFile(path, settings, origin);
  } catch (const nandprog::UsageError&) {
    return 0;
  }
  for (const auto& kv : settings) {
    u32 v = 0;
    nandprog::ParseSettingNumber(kv.second, &v);
  }
  return 0;
}
