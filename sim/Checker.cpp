/*
 * Keeps recorded violations and declared expectations in two lists and settles them against each
 * other in Verdict. One mutex guards both lists, so functions that touch them take it first, and
 * the readers return copies that stay valid after it is released. Verdict and Reset empty both
 * lists, which separates one test from the next.
 */
#include "sim/Checker.h"

#include <mutex>

#include "sim/Clock.h"

namespace sim {
namespace checker {

namespace {
struct Expectation {
  std::string component, kind;
};
std::mutex s_mu;
std::vector<Violation> s_entries;
std::vector<Expectation> s_expected;
}  // namespace

void Record(const std::string& component, const std::string& kind, const std::string& text) {
  std::lock_guard<std::mutex> g(s_mu);
  s_entries.push_back(Violation{Clock::Now(), component, kind, text});
}

std::vector<Violation> Entries() {
  std::lock_guard<std::mutex> g(s_mu);
  return s_entries;
}

size_t Count(const std::string& component, const std::string& kind) {
  std::lock_guard<std::mutex> g(s_mu);
  size_t n = 0;
  for (const Violation& v : s_entries)
    if (v.component == component && v.kind == kind) ++n;
  return n;
}

void Expect(const std::string& component, const std::string& kind) {
  std::lock_guard<std::mutex> g(s_mu);
  s_expected.push_back(Expectation{component, kind});
}

std::vector<Violation> Verdict() {
  std::lock_guard<std::mutex> g(s_mu);
  std::vector<Violation> rest;
  std::vector<bool> used(s_expected.size(), false);
  for (const Violation& v : s_entries) {
    bool expected = false;
    for (size_t i = 0; i < s_expected.size(); ++i) {
      if (s_expected[i].component == v.component && s_expected[i].kind == v.kind) {
        // There is no break and no use count: one expectation absorbs any number of matching
        // entries, and duplicate expectations are all marked by a single entry.
        used[i] = true;
        expected = true;
      }
    }
    if (!expected) rest.push_back(v);
  }
  // These entries go straight into the result; calling Record here would lock the mutex a second
  // time and hang.
  for (size_t i = 0; i < s_expected.size(); ++i)
    if (!used[i])
      rest.push_back(Violation{Clock::Now(), "checker", "expected violation missing",
                               s_expected[i].component + ": " + s_expected[i].kind});
  s_entries.clear();
  s_expected.clear();
  return rest;
}

void Reset() {
  std::lock_guard<std::mutex> g(s_mu);
  s_entries.clear();
  s_expected.clear();
}

std::string Format(const Violation& v) {
  return "[tick " + std::to_string(v.tick) + "] " + v.component + ": " + v.kind +
         (v.text.empty() ? std::string() : " (" + v.text + ")");
}

}  // namespace checker
}  // namespace sim
