#include "game/voting_rule.hpp"

#include <algorithm>
#include <bit>

namespace nucleolus {
namespace {

constexpr int kLowBits = 11;
constexpr int kBlockTablesUpTo = 30;  // players; the tables then hold 2^19 sums per leaf

}  // namespace

int VotingRule::Players() const {
  return Kind == Op::Weighted ? static_cast<int>(Weights.size()) : Parts.front().Players();
}

bool VotingRule::Passes(const Coalition& s) const {
  switch (Kind) {
    case Op::Weighted: {
      __int128 weight = 0;
      for (std::size_t w = 0; w < s.Words.size(); ++w)
        for (std::uint64_t bits = s.Words[w]; bits; bits &= bits - 1)
          weight += ScaledWeights[w * 64 + std::countr_zero(bits)];
      return weight >= ScaledQuota;
    }
    case Op::All:
      return std::all_of(Parts.begin(), Parts.end(), [&](const VotingRule& r) { return r.Passes(s); });
    case Op::Any:
      return std::any_of(Parts.begin(), Parts.end(), [&](const VotingRule& r) { return r.Passes(s); });
  }
  return false;
}

FlatRule::FlatRule(const VotingRule& rule) {
  root_ = Flatten(rule);
  const int n = players_ = rule.Players();
  if (n > kBlockTablesUpTo) return;
  lowBits_ = std::min(n, kLowBits);
  for (const std::vector<std::int64_t>& w : weights_) {
    std::vector<std::int64_t> low(std::size_t{1} << lowBits_, 0), high(std::size_t{1} << (n - lowBits_), 0);
    for (std::size_t s = 1; s < low.size(); ++s) low[s] = low[s & (s - 1)] + w[std::countr_zero(s)];
    for (std::size_t s = 1; s < high.size(); ++s) high[s] = high[s & (s - 1)] + w[lowBits_ + std::countr_zero(s)];
    low_.push_back(std::move(low));
    high_.push_back(std::move(high));
  }
}

int FlatRule::Flatten(const VotingRule& rule) {
  if (rule.Kind == VotingRule::Op::Weighted) {
    quotas_.push_back(rule.ScaledQuota);
    weights_.push_back(rule.ScaledWeights);
    return static_cast<int>(quotas_.size()) - 1;
  }
  Node node;
  node.All = rule.Kind == VotingRule::Op::All;
  for (const VotingRule& part : rule.Parts) node.Children.push_back(Flatten(part));
  nodes_.push_back(std::move(node));
  return -static_cast<int>(nodes_.size());
}

bool FlatRule::Evaluate(int code, const std::uint8_t* leafPass) const {
  if (code >= 0) return leafPass[code] != 0;
  const Node& node = nodes_[-1 - code];
  for (int child : node.Children) {
    if (Evaluate(child, leafPass) != node.All) return !node.All;
  }
  return node.All;
}

bool FlatRule::Passes(const std::int64_t* leafSums) const {
  std::uint8_t pass[64];
  std::vector<std::uint8_t> many;
  std::uint8_t* p = pass;
  if (Leaves() > 64) {
    many.resize(Leaves());
    p = many.data();
  }
  for (int l = 0; l < Leaves(); ++l) p[l] = leafSums[l] >= quotas_[l];
  return Evaluate(root_, p);
}

void FlatRule::PassBlock(std::uint64_t first, std::size_t count, std::uint8_t* out) const {
  // Leaf by leaf, then node by node (children come before their node), over the whole
  // block: loops of byte operations that vectorise.
  const std::size_t lowMask = (std::size_t{1} << lowBits_) - 1;
  std::vector<std::vector<std::uint8_t>> leaf(Leaves(), std::vector<std::uint8_t>(count));
  for (int l = 0; l < Leaves(); ++l) {
    const std::int64_t q = quotas_[l];
    const std::int64_t* low = low_[l].data();
    const std::vector<std::int64_t>& high = high_[l];
    std::uint8_t* pass = leaf[l].data();
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t mask = first + k;
      pass[k] = low[mask & lowMask] + high[mask >> lowBits_] >= q;
    }
  }
  if (root_ >= 0) {
    std::copy(leaf[root_].begin(), leaf[root_].end(), out);
    return;
  }
  std::vector<std::vector<std::uint8_t>> node(nodes_.size());
  for (std::size_t j = 0; j < nodes_.size(); ++j) {
    std::vector<std::uint8_t>& r = node[j];
    const Node& nd = nodes_[j];
    auto child = [&](int code) -> const std::vector<std::uint8_t>& {
      return code >= 0 ? leaf[code] : node[-1 - code];
    };
    r = child(nd.Children.front());
    for (std::size_t c = 1; c < nd.Children.size(); ++c) {
      const std::uint8_t* other = child(nd.Children[c]).data();
      if (nd.All) {
        for (std::size_t k = 0; k < count; ++k) r[k] &= other[k];
      } else {
        for (std::size_t k = 0; k < count; ++k) r[k] |= other[k];
      }
    }
  }
  std::copy(node[-1 - root_].begin(), node[-1 - root_].end(), out);
}

}  // namespace nucleolus
