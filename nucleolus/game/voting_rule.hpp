// A decision rule of several weighted votes: a weighted rule (the weight of S reaches the
// quota), or all of several rules, or any of them, nested. Every rule weighs the same
// players. The game is simple and monotone (weights >= 0, quotas > 0): v(S) = 1 when S
// passes the rule, v(N) = 1 as in every voting game.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/coalition.hpp"

namespace nucleolus {

struct VotingRule {
  enum class Op { Weighted, All, Any };
  Op Kind = Op::Weighted;
  // Weighted: the file's numbers exactly, and the same scaled to integers by their common
  // denominator (the reader refuses a rule whose scaled weights add up to 2^62 or more),
  // so that every check of "w(S) >= q" is exact and cheap.
  mpq_class Quota;
  std::vector<mpq_class> Weights;
  std::int64_t ScaledQuota = 0;
  std::vector<std::int64_t> ScaledWeights;
  std::vector<VotingRule> Parts;  // All, Any

  int Players() const;  // of the first weighted rule
  bool Passes(const Coalition& s) const;
};

// The rule flattened for fast evaluation from per-leaf weight sums: leaves are the weighted
// rules in depth-first order, nodes combine leaves and earlier nodes.
class FlatRule {
 public:
  explicit FlatRule(const VotingRule& rule);

  int Players() const { return players_; }
  int Leaves() const { return static_cast<int>(quotas_.size()); }
  std::int64_t Quota(int leaf) const { return quotas_[leaf]; }
  const std::vector<std::int64_t>& Weights(int leaf) const { return weights_[leaf]; }
  // Whether the coalition passes, given its weight under each leaf.
  bool Passes(const std::int64_t* leafSums) const;

  // Whether each of the masks first .. first + count - 1 passes (n <= 30), into out[0..count).
  // Thread-safe; a block of 2^11 masks costs little more than its leaves' additions.
  void PassBlock(std::uint64_t first, std::size_t count, std::uint8_t* out) const;

 private:
  struct Node {
    bool All = true;
    std::vector<int> Children;  // >= 0: leaf index, < 0: node -1 - index
  };
  int Flatten(const VotingRule& rule);  // returns the child code
  bool Evaluate(int code, const std::uint8_t* leafPass) const;
  // 1 passes, 0 fails, -1 undecided, from the leaves' states in the same code.
  int Decided(int code, const std::int8_t* leafState) const;

  int players_ = 0;
  int root_ = 0;
  std::vector<Node> nodes_;
  std::vector<std::int64_t> quotas_;
  std::vector<std::vector<std::int64_t>> weights_;
  // Blocked sums for PassBlock: per leaf, the weight of the low kLowBits bits and of the rest.
  int lowBits_ = 0;
  std::vector<std::vector<std::int64_t>> low_, high_;
};

}  // namespace nucleolus
