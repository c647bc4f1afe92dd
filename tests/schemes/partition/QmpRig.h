// The QMP family on the scheme rig: partition tables in the settings of
// every naming the family uses, the scheme made and initialised, the
// program-map calls it made, its mark table.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schemes/partition/QmpSchemeBody.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace qmptest {

constexpr u32 kQmp = 0x1A;
constexpr u32 kNone = 0xFFFFFFFFu;
using Body = qmp::QmpSchemeBody<16>;

struct Part {
  u32 start, end, length;
};

// from, from - 1, .., to
inline std::vector<u32> Down(u32 from, u32 to) {
  std::vector<u32> v;
  for (u32 b = from + 1; b-- > to;) v.push_back(b);
  return v;
}

inline std::string Name(u32 n, const char* field, const char* family = "QMP") {
  return std::string(family) + " Partition " + std::to_string(n) + " " + field;
}

class QmpTest : public BbmTest {
 protected:
  // Partitions 1.. as given, the rest -1 / -1 / 0, under the QMP names and
  // those of the families given.
  void Partitions(const std::vector<Part>& parts,
                  const std::vector<const char*>& families = {"QMP"}) {
    for (const char* f : families)
      for (u32 n = 1; n <= 16; ++n) {
        Part p = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
        m_cfg.settings[Name(n, "Start", f)] = p.start;
        m_cfg.settings[Name(n, "End", f)] = p.end;
        m_cfg.settings[Name(n, "Length", f)] = p.length;
      }
    if (m_host) Stop();
  }
  // Constructs id on g as a T and runs Initialize, catching what it raises
  // (into raised when given, else it must pass).
  template <class T>
  T* MakeAs(u32 id, const Geometry& g, Raised* raised) {
    auto* m = static_cast<T*>(Construct(id, g));
    EXPECT_NE(m, nullptr);
    Raised r = Catch([&] { m->Initialize(); });
    if (raised != nullptr)
      *raised = r;
    else
      EXPECT_FALSE(r.raised) << r.text;
    return m;
  }
  Body* Mpf(Raised* raised = nullptr, const Geometry& g = Geometry::ThisBuild(), u32 id = kQmp) {
    return MakeAs<Body>(id, g, raised);
  }
  // The program-map blocks taken out, in call order.
  std::vector<u32> Deselected() {
    std::vector<u32> v;
    for (const FlagCall& c : FlagCalls()) {
      if (c.apply) continue;
      EXPECT_EQ(c.map, BLOCK_MAP_PROGRAM) << c.block;
      EXPECT_FALSE(c.on) << c.block;
      v.push_back(c.block);
    }
    return v;
  }
  size_t ApplyCalls() {
    size_t n = 0;
    for (const FlagCall& c : FlagCalls()) n += c.apply;
    return n;
  }
  static std::vector<u16> Table(Body* m, u32 entries) {
    const u16* t = m->GetSpecialBBmark();
    return t == nullptr ? std::vector<u16>() : std::vector<u16>(t, t + entries);
  }
};

}  // namespace qmptest
}  // namespace bbmtest
