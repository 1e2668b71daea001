/*
 * Decides nested weighted votes, for one coalition or for a block of consecutive masks.
 * VotingRule::Passes walks the rule tree directly. FlatRule stores the tree as arrays, with a
 * child code >= 0 for a leaf and -1 - index for a node, and its evaluators follow those codes from
 * root_. PassBlock adds two tabulated partial sums per leaf, settles what it can from the high
 * part alone and combines the rest bytewise. The tables exist up to 30 players, so it must not be
 * called beyond that.
 */
#include "game/voting_rule.hpp"

#include <algorithm>
#include <bit>

namespace nucleolus {
namespace {

constexpr int kLowBits = 11;
constexpr int kBlockTablesUpTo = 30;  // players; the tables then hold 2^19 sums per leaf

}  // namespace

int VotingRule::Players() const {
  // Recurses into the first part, so an All or Any rule needs at least one.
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
  // Fills quotas_ and weights_, from which the tables below are built, so it comes first.
  root_ = Flatten(rule);
  const int n = players_ = rule.Players();
  if (n > kBlockTablesUpTo) return;
  lowBits_ = std::min(n, kLowBits);
  for (const std::vector<std::int64_t>& w : weights_) {
    // With n <= 11 every player is a low bit and high holds the single entry 0.
    std::vector<std::int64_t> low(std::size_t{1} << lowBits_, 0), high(std::size_t{1} << (n - lowBits_), 0);
    // s & (s - 1) drops the lowest player and leaves a smaller mask whose sum is already known:
    // low[6] = low[4] + w[1].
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
  // Children are flattened before their node is stored, so a node's index is above those of its
  // child nodes, which the bottom-up pass in PassBlock needs. All(a, Any(b, c)) gives leaves 0, 1
  // and 2, code -1 for the Any node and code -2 for the root.
  for (const VotingRule& part : rule.Parts) node.Children.push_back(Flatten(part));
  nodes_.push_back(std::move(node));
  return -static_cast<int>(nodes_.size());
}

bool FlatRule::Evaluate(int code, const std::uint8_t* leafPass) const {
  if (code >= 0) return leafPass[code] != 0;
  const Node& node = nodes_[-1 - code];
  for (int child : node.Children) {
    // The first failing part settles All, and the first passing part settles Any.
    if (Evaluate(child, leafPass) != node.All) return !node.All;
  }
  return node.All;
}

bool FlatRule::Passes(const std::int64_t* leafSums) const {
  std::uint8_t pass[64];
  std::vector<std::uint8_t> many;
  std::uint8_t* p = pass;
  // Up to 64 leaves fit the stack buffer; beyond that the heap is used.
  if (Leaves() > 64) {
    many.resize(Leaves());
    p = many.data();
  }
  for (int l = 0; l < Leaves(); ++l) p[l] = leafSums[l] >= quotas_[l];
  return Evaluate(root_, p);
}

int FlatRule::Decided(int code, const std::int8_t* leafState) const {
  if (code >= 0) return leafState[code];
  const Node& node = nodes_[-1 - code];
  // All: one failing part decides; Any: one passing part. Otherwise undecided unless every
  // part is decided the other way.
  const int decisive = node.All ? 0 : 1;
  bool open = false;
  for (int child : node.Children) {
    const int d = Decided(child, leafState);
    if (d == decisive) return decisive;
    if (d < 0) open = true;
  }
  return open ? -1 : 1 - decisive;
}

void FlatRule::PassBlock(std::uint64_t first, std::size_t count, std::uint8_t* out) const {
  const std::size_t lowMask = (std::size_t{1} << lowBits_) - 1;
  // A misaligned start or an oversized range can span several high parts, so here each mask looks
  // up both parts itself.
  if ((first & lowMask) != 0 || count > lowMask + 1) {
    for (std::size_t k = 0; k < count; ++k) {
      std::int64_t sums[64];
      std::vector<std::int64_t> many;
      std::int64_t* s = sums;
      if (Leaves() > 64) {
        many.resize(Leaves());
        s = many.data();
      }
      const std::uint64_t mask = first + k;
      for (int l = 0; l < Leaves(); ++l) s[l] = low_[l][mask & lowMask] + high_[l][mask >> lowBits_];
      out[k] = Passes(s);
    }
    return;
  }
  // One block: its high bits are constant, so each leaf passes where its low part reaches
  // what the high part still needs. A leaf that passes everywhere or nowhere in the block
  // decides without a pass, and often decides the whole rule.
  thread_local std::vector<std::int64_t> need;
  thread_local std::vector<std::int8_t> state;
  need.resize(Leaves());
  state.resize(Leaves());
  for (int l = 0; l < Leaves(); ++l) {
    need[l] = quotas_[l] - high_[l][first >> lowBits_];
    // Weights are nonnegative, so low sums run from 0 to low_[l][lowMask]. With quota 10 and a
    // largest low sum of 5, a high part of 10 passes everywhere, one of 2 needs 8 and fails
    // throughout a full block, and one of 7 needs 3 and stays open.
    state[l] = need[l] <= 0 ? 1 : count == lowMask + 1 && need[l] > low_[l][lowMask] ? 0 : -1;
  }
  const int whole = Decided(root_, state.data());
  if (whole >= 0) {
    std::fill(out, out + count, static_cast<std::uint8_t>(whole));
    return;
  }
  // Leaf by leaf, then node by node (children come before their node), over the block:
  // loops of byte operations that vectorise.
  thread_local std::vector<std::vector<std::uint8_t>> leaf, node;
  leaf.resize(Leaves());
  for (int l = 0; l < Leaves(); ++l) {
    std::vector<std::uint8_t>& pass = leaf[l];
    pass.resize(count);
    if (state[l] >= 0) {
      std::fill(pass.begin(), pass.end(), static_cast<std::uint8_t>(state[l]));
      continue;
    }
    const std::int64_t* low = low_[l].data();
    const std::int64_t q = need[l];
    std::uint8_t* p = pass.data();
#pragma omp simd
    for (std::size_t k = 0; k < count; ++k) p[k] = low[k] >= q;
  }
  node.resize(nodes_.size());
  for (std::size_t j = 0; j < nodes_.size(); ++j) {
    std::vector<std::uint8_t>& r = node[j];
    const Node& nd = nodes_[j];
    auto child = [&](int code) -> const std::vector<std::uint8_t>& {
      return code >= 0 ? leaf[code] : node[-1 - code];
    };
    const std::vector<std::uint8_t>& front = child(nd.Children.front());
    // Starts from the first child's results, so a node must have at least one child.
    r.assign(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(count));
    std::uint8_t* rp = r.data();
    for (std::size_t c = 1; c < nd.Children.size(); ++c) {
      const std::uint8_t* other = child(nd.Children[c]).data();
      if (nd.All) {
#pragma omp simd
        for (std::size_t k = 0; k < count; ++k) rp[k] &= other[k];
      } else {
#pragma omp simd
        for (std::size_t k = 0; k < count; ++k) rp[k] |= other[k];
      }
    }
  }
  const std::vector<std::uint8_t>& result = root_ >= 0 ? leaf[root_] : node[-1 - root_];
  std::copy(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(count), out);
}

}  // namespace nucleolus
