/*
 * Counts how often global operator delete receives the one watched address, on top of plain malloc
 * and free.
 */
#include "tests/frame/DeleteProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace test {
namespace {
std::atomic<const void*> s_watch{nullptr};
std::atomic<int> s_deletes{0};
}  // namespace

void DeleteWatch(const void* p) {
  s_watch = p;
  s_deletes = 0;
}
int WatchedDeletes() { return s_deletes; }

}  // namespace test

void* operator new(std::size_t n) {
  // A zero size becomes 1, since malloc(0) may return null.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept {
  // The null test matters while nothing is watched.
  if (p && p == test::s_watch.load()) ++test::s_deletes;
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
