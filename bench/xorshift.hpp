#pragma once
// A small deterministic generator of 64-bit numbers (xorshift), for data that benchmarks and
// tests make the same on every run.
#include <cstdint>

namespace vellamorth::bench {

struct XorShift {
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  std::uint64_t operator()() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

}  // namespace vellamorth::bench
