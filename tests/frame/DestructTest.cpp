// KVAlgorithm::AlgorithmDestruct over every algorithm type, with and without
// the pool flag: which destructor runs, and whether the storage is deleted,
// handed back to the pool or left alone.
#include <gtest/gtest.h>

#include <new>

#include "frame/DeviceDef.h"
#include "frame/LM_Phapi.h"
#include "include/FlashAlg64.h"
#include "sim/Rtos.h"

namespace {

struct Probe {
  int dtor_runs = 0;
  int deletes = 0;
  const void* deleted = nullptr;
};
Probe g_probe;

// A whole object of the FlashAlg64 family with a chosen type word. Its
// operator delete only records: the storage is the pool's.
class TypedAlg : public FlashAlg64 {
 public:
  TypedAlg(u32 type_word, bool low_bits_only)
      : FlashAlg64(&devdef::_parms, const_cast<DEVPINS*>(devdef::_pins), nullptr, AlgorithmTypes::ALGO_TYPE_FLASH,
                   AlgorithmTypes::PROG_API_TYPE_FLASH),
        m_LowBitsOnly(low_bits_only) {
    m_AlgoType = type_word;
  }
  ~TypedAlg() override { ++g_probe.dtor_runs; }
  u32 AlgoTypeGet() override { return m_LowBitsOnly ? (m_AlgoType & 0xFFFF) : m_AlgoType; }
  static void operator delete(void* p) {
    ++g_probe.deletes;
    g_probe.deleted = p;
  }

 private:
  bool m_LowBitsOnly;
};

enum Fate { kUntouched, kDeleted, kBackToPool };

struct DestructCase {
  u32 type;
  bool pool_flag;
  bool low_bits_only;  // AlgoTypeGet reports the low 16 bits, as the engine's
  Fate fate;
};
std::ostream& operator<<(std::ostream& os, const DestructCase& c) {
  return os << "type " << c.type << (c.pool_flag ? " in pool" : "")
            << (c.low_bits_only ? "" : " whole word");
}

class AlgorithmDestructTable : public ::testing::TestWithParam<DestructCase> {};

TEST_P(AlgorithmDestructTable, DestroysByType) {
  const DestructCase& c = GetParam();
  g_probe = Probe();
  void* mem = LM_Phapi::AlignedBufGet(sizeof(TypedAlg));
  ASSERT_NE(mem, nullptr);
  TypedAlg* obj = ::new (mem) TypedAlg(c.type | (c.pool_flag ? 0x80000000u : 0), c.low_bits_only);
  KVAlgorithm* root = static_cast<FlashAlg*>(obj);
  ASSERT_NE((void*)root, mem) << "the root view is not at the object's start";
  sim::ClearDebugLines();

  KVAlgorithm::AlgorithmDestruct(root);

  EXPECT_EQ(g_probe.dtor_runs, c.fate == kUntouched ? 0 : 1);
  EXPECT_EQ(g_probe.deletes, c.fate == kDeleted ? 1 : 0);
  if (c.fate == kDeleted) {
    EXPECT_EQ(g_probe.deleted, mem);
  }
  EXPECT_EQ(sim::DebugContains("KVAlg Destruct: manual delete from LM_Phapi buffer\n"),
            c.fate == kBackToPool);
  // A slot handed back is the next one handed out.
  void* next = LM_Phapi::AlignedBufGet(8);
  EXPECT_EQ(next == mem, c.fate == kBackToPool);
  LM_Phapi::AlignedBufFree(next);
  if (c.fate == kUntouched) obj->~TypedAlg();
  if (c.fate != kBackToPool) LM_Phapi::AlignedBufFree(mem);
}

std::vector<DestructCase> AllTypes() {
  std::vector<DestructCase> v;
  for (u32 t = 1; t <= 9; ++t) {
    for (bool flag : {false, true}) {
      Fate f = kUntouched;
      if (t == 3 || t == 4 || t == 6) f = kDeleted;
      if (t == 5 || t == 8 || t == 9) f = flag ? kBackToPool : kDeleted;
      v.push_back({t, flag, true, f});
    }
  }
  // The type is read through AlgoTypeGet: a class that reports the whole
  // word with the pool flag is of no known type.
  v.push_back({5, true, false, kUntouched});
  v.push_back({5, false, false, kDeleted});
  return v;
}
INSTANTIATE_TEST_SUITE_P(Types, AlgorithmDestructTable, ::testing::ValuesIn(AllTypes()));

TEST(AlgorithmDestruct, NullIsIgnored) {
  KVAlgorithm::AlgorithmDestruct(nullptr);
  EXPECT_TRUE(sim::DebugLines().empty());
}

}  // namespace
