// Protocol checker: every simulated component records misuse here and then
// behaves as documented. A test declares the entries it expects; the tests'
// common main fails a test that ends with entries nobody expected.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim {

struct Violation {
  u64 tick;
  std::string component;
  std::string kind;
  std::string text;
};

namespace checker {

// Records one violation at the current tick.
void Record(const std::string& component, const std::string& kind, const std::string& text);
// Every entry recorded so far, expected or not.
std::vector<Violation> Entries();
// Number of entries of this component and kind recorded so far.
size_t Count(const std::string& component, const std::string& kind);
// Declares that entries of this component and kind are expected in this test;
// they are consumed at the end. An expectation that matches nothing fails.
void Expect(const std::string& component, const std::string& kind);
// Consumes the expected entries and returns what remains unexpected, plus one
// entry per expectation that matched nothing (component "checker").
std::vector<Violation> Verdict();
// Clears entries and expectations.
void Reset();
std::string Format(const Violation& v);

}  // namespace checker

inline void ExpectViolation(const std::string& component, const std::string& kind) {
  checker::Expect(component, kind);
}

}  // namespace sim
