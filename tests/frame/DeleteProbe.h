// Watches one address for a global operator delete: the test executable
// replaces the global allocation functions (plain malloc and free) to count
// deletes of the watched pointer.
#pragma once

namespace test {

void DeleteWatch(const void* p);
int WatchedDeletes();

}  // namespace test
