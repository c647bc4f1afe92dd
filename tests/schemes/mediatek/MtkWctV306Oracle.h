// Where each socket of the WCT FMD 5 job (its bad blocks WctFmd5Bad) holds
// the logical blocks under MTK WCT V306 with attribute 0x40 on P3: P3's
// first two logical blocks on its second and third physical blocks, its
// last on the first.
#pragma once
#include <vector>

#include "tests/schemes/mediatek/MtkJobOracle.h"

namespace enginetest {
namespace mtkoracle {

inline const std::vector<Span>& V306Layout(int s) {
  static const std::vector<Span> layout[4] = {
      {{2, 4, 0}, {5, 6, 3}, {7, 8, 5}, {9, 10, 13}, {11, 11, 12}, {21, 21, 41}, {22, 27, 30}},
      {{2, 4, 0}, {5, 6, 4}, {7, 8, 6}, {9, 10, 14}, {11, 11, 13}, {21, 21, 41}, {22, 27, 30}},
      {{2, 4, 0}, {5, 6, 3}, {7, 8, 6}, {9, 10, 14}, {11, 11, 13}, {21, 21, 41}, {22, 27, 30}},
      {{2, 2, 0}, {3, 4, 2}, {5, 6, 4}, {7, 8, 6}, {9, 10, 14}, {11, 11, 13}, {21, 21, 41},
       {22, 27, 30}},
  };
  return layout[s];
}

}  // namespace mtkoracle
}  // namespace enginetest
