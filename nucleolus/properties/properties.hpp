// A game's properties decided exactly on its table of values, each with a witness when it
// fails; the core's membership test.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

#include "properties/exact_table.hpp"

namespace nucleolus::properties {

struct Finding {
  std::string Name;
  bool Holds = false;
  std::vector<std::uint64_t> Witness;  // the coalitions that break it (or, for a list, none)
  std::string Detail;                  // the broken inequality with its exact numbers
  std::vector<int> Players;            // veto players and dummies: the players, from 1
};

// superadditive, monotone, convex, essential, zero-normalised, dummies; for a simple game
// (values 0 and 1, v(N) = 1, monotone) also simple, proper, strong, decisive and
// veto-players. Balancedness needs an LP and is the caller's.
std::vector<Finding> Properties(const ExactTable& table);

struct CoreTest {
  bool Efficient = false;     // x(N) = v(N)
  mpq_class Sum;              // x(N)
  std::uint64_t Worst = 0;    // a coalition of largest excess v(S) - x(S) over the proper ones
  mpq_class WorstExcess;      // that excess; x is in the core when Efficient and it is <= 0
};
CoreTest TestCore(const ExactTable& table, const std::vector<mpq_class>& x);

// Every coalition S (proper or N) whose excess v(S) - x(S) equals the largest one.
std::vector<std::uint64_t> LargestExcessCoalitions(const ExactTable& table, const std::vector<mpq_class>& x);

}  // namespace nucleolus::properties
