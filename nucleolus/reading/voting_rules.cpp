#include "reading/voting_rules.hpp"

#include <algorithm>
#include <vector>

#include "game/coalition.hpp"
#include "reading/reader_parts.hpp"

namespace nucleolus::reading {
namespace {

constexpr char kForms[] = "a rule is {\"quota\": q, \"weights\": [...]}, {\"all\": [rules]} or {\"any\": [rules]}";

mpz_class Lcm(const mpz_class& a, const mpz_class& b) {
  mpz_class r;
  mpz_lcm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}

// Rule points into the tree that top_ owns, so a Leaf is good only while that tree lives and its
// Parts vectors do not grow.
struct Leaf {
  const VotingRule* Rule;
  std::string Path;
};

// Depth first, in file order. Paths are built with the same 1-based form that Parts and Object use
// while reading, such as all[1].any[2], so both stages name a rule alike.
void CollectLeaves(const VotingRule& rule, const std::string& path, std::vector<Leaf>& out) {
  if (rule.Kind == VotingRule::Op::Weighted) {
    out.push_back({&rule, path});
    return;
  }
  const std::string name = rule.Kind == VotingRule::Op::All ? "all" : "any";
  for (std::size_t k = 0; k < rule.Parts.size(); ++k)
    CollectLeaves(rule.Parts[k], path + (path.empty() ? "" : ".") + name + "[" + std::to_string(k + 1) + "]", out);
}

}  // namespace

void RuleReader::Fail(const std::string& what) const {
  t_.Fail(what);
  throw GameReadError(what);  // Fail throws; this only tells the compiler
}

void RuleReader::TopMember(const std::string& key) {
  // The test is on top_ and not on the key, so a repeated "all" ends here as well.
  if (top_) Fail("\"all\" and \"any\" side by side: " + std::string(kForms) + ", and the file holds one rule");
  top_ = std::make_unique<VotingRule>();
  top_->Kind = key == "all" ? VotingRule::Op::All : VotingRule::Op::Any;
  Parts(*top_, key, 1);
}

// The array of an "all" or "any"; path names it in messages ("any[2].all").
void RuleReader::Parts(VotingRule& rule, const std::string& path, int depth) {
  // Tested before going deeper, which bounds the recursion of Parts and Object: the top array has
  // depth 1 and each array inside a rule adds one.
  if (depth > kMaxRuleDepth) Fail("rules nested more than " + std::to_string(kMaxRuleDepth) + " deep");
  if (t_.Peek() != '[') t_.Syntax("an array of rules for " + path);
  t_.Get();
  t_.SkipBlanks();
  // Since no array may be empty, every finished tree has at least one weighted rule, and MakeGame
  // can take the first leaf without a test.
  if (t_.Peek() == ']') Fail(path + " holds no rule");
  while (true) {
    t_.SkipBlanks();
    rule.Parts.emplace_back();
    // The reference to the new part stays valid during the call, because nested rules go into the
    // part's own vector and this one grows only after the return. A comma before the closing
    // bracket fails in Object, which finds no brace.
    Object(rule.Parts.back(), path + "[" + std::to_string(rule.Parts.size()) + "]", depth);
    t_.SkipBlanks();
    const int c = t_.Get();
    if (c == ']') return;
    if (c != ',') t_.Syntax("',' or ']' after a rule");
  }
}

void RuleReader::Object(VotingRule& rule, const std::string& path, int depth) {
  if (t_.Peek() != '{') Fail(path + " is not a rule: " + kForms);
  t_.Get();
  t_.SkipBlanks();
  bool seenQuota = false, seenWeights = false, seenParts = false;
  std::string quota;
  std::vector<std::string> weights;
  if (t_.Peek() == '}') Fail(path + " is an empty object: " + kForms);
  while (true) {
    t_.SkipBlanks();
    const std::string key = t_.Key();
    t_.SkipBlanks();
    if (t_.Get() != ':') t_.Syntax("':' after a key");
    t_.SkipBlanks();
    if (key == "quota") {
      if (seenQuota) Fail(path + ": \"quota\" is given twice");
      seenQuota = true;
      quota = t_.NumberText(path + ": the quota");
    } else if (key == "weights") {
      if (seenWeights) Fail(path + ": \"weights\" is given twice");
      seenWeights = true;
      if (t_.Get() != '[') t_.Syntax("an array of weights");
      t_.SkipBlanks();
      if (t_.Peek() == ']') {
        t_.Get();
      } else {
        while (true) {
          t_.SkipBlanks();
          if (weights.size() == static_cast<std::size_t>(kMaxPerPlayerVotingPlayers)) {
            Fail(path + ": more than " + std::to_string(kMaxPerPlayerVotingPlayers) +
                 " weights; a game of several weighted rules has at most " +
                 std::to_string(kMaxPerPlayerVotingPlayers) + " players");
          }
          weights.push_back(t_.NumberText(path + ": the weight of player " + std::to_string(weights.size() + 1)));
          t_.SkipBlanks();
          const int c = t_.Get();
          if (c == ']') break;
          if (c != ',') t_.Syntax("',' or ']' after a weight");
        }
      }
    } else if (key == "all" || key == "any") {
      if (seenParts) Fail(path + " has both \"all\" and \"any\": " + kForms);
      seenParts = true;
      rule.Kind = key == "all" ? VotingRule::Op::All : VotingRule::Op::Any;
      Parts(rule, path + "." + key, depth + 1);
    } else {
      Fail(path + ": unknown key " + Quoted(key) + " (" + kForms + ")");
    }
    t_.SkipBlanks();
    const int c = t_.Get();
    if (c == '}') break;
    if (c != ',') t_.Syntax("',' or '}' after a value");
  }
  if (seenParts && (seenQuota || seenWeights)) Fail(path + " is both a weighted rule and \"all\"/\"any\": " + kForms);
  if (seenParts) return;
  if (!seenQuota) Fail(path + " has no \"quota\": " + kForms);
  if (!seenWeights) Fail(path + " has no \"weights\": " + kForms);
  Weighted(rule, path, quota, weights);
}

void RuleReader::Weighted(VotingRule& rule, const std::string& path, const std::string& quota,
                          const std::vector<std::string>& weights) {
  // leaves_ runs over the whole file, not over one array, so the limit holds however the rules are
  // nested.
  if (++leaves_ > kMaxRuleLeaves) Fail("more than " + std::to_string(kMaxRuleLeaves) + " weighted rules");
  if (weights.empty()) Fail(path + " has no weights");
  rule.Kind = VotingRule::Op::Weighted;
  // ReadNumber has to accept the text first, as ExactNumberText relies on a token without a fault.
  auto exact = [&](const std::string& text, const std::string& what) {
    NumberInfo info;
    const NumberFault fault = ReadNumber(text, info);
    if (fault == NumberFault::NotANumber) Fail(path + ": " + what + ": " + Quoted(text) + " is not a number");
    if (fault == NumberFault::OutOfRange) Fail(path + ": " + what + ": " + Quoted(text) + " is out of range");
    return ExactNumberText(text);
  };
  rule.Quota = exact(quota, "the quota");
  if (rule.Quota <= 0) Fail(path + ": the quota (" + Shown(std::string_view(quota).substr(0, 40)) + ") is not positive");
  // Becomes the least common multiple of all denominators of this rule. For quota 5/2 and weights
  // 1/3 and 5/4 it goes 2, 6, 12, and the scaled integers are 30, 4 and 15.
  mpz_class common = rule.Quota.get_den();
  for (std::size_t i = 0; i < weights.size(); ++i) {
    rule.Weights.push_back(exact(weights[i], "the weight of player " + std::to_string(i + 1)));
    if (rule.Weights.back() < 0) {
      Fail(path + ": the weight of player " + std::to_string(i + 1) + " (" +
           Shown(std::string_view(weights[i]).substr(0, 40)) + ") is negative");
    }
    common = Lcm(common, rule.Weights.back().get_den());
  }
  // Integers of one scale decide every "w(S) >= q" exactly; 2^62 leaves room for the sums.
  const mpz_class limit = mpz_class(1) << 62;
  mpz_class total = 0;
  const mpz_class q = rule.Quota.get_num() * (common / rule.Quota.get_den());
  for (const mpq_class& w : rule.Weights) {
    const mpz_class scaled = w.get_num() * (common / w.get_den());
    total += scaled;
    // Weights are not negative, so total only grows and no single weight exceeds it. Leaving
    // before the push means that get_si sees only values below 2^62; the partly filled list is
    // then dropped by the failure below.
    if (total >= limit) break;
    rule.ScaledWeights.push_back(scaled.get_si());
  }
  if (total >= limit || q >= limit) {
    Fail(path + ": the quota and weights need more than 62 bits as integers of one scale (the common "
                "denominator of their fractions and decimals)");
  }
  rule.ScaledQuota = q.get_si();
}

// Call once, after TopMember has returned: top_ is dereferenced here and moved away at the end.
Game RuleReader::MakeGame(const std::string& source, const ReadOptions& options) {
  std::vector<Leaf> leaves;
  CollectLeaves(*top_, "", leaves);
  const std::size_t n = leaves.front().Rule->Weights.size();
  for (const Leaf& leaf : leaves) {
    if (leaf.Rule->Weights.size() != n) {
      Fail("the weighted rules weigh different numbers of players: " + leaves.front().Path + " has " +
           std::to_string(n) + " weights, " + leaf.Path + " has " + std::to_string(leaf.Rule->Weights.size()) +
           " (every rule weighs every player)");
    }
  }
  Game game;
  game.Kind = GameKind::Voting;
  game.Source = source;
  game.Players = static_cast<int>(n);
  if (!options.Prenucleolus && n >= 2) {
    // As in a game of one weight: two players who pass alone cannot both get v(N) = 1.
    int alone = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Coalition s(game.Players);
      // A fresh coalition of one player each time, so Passes answers for that player alone under
      // the whole tree, not under single leaves.
      s.Add(static_cast<int>(i));
      alone += top_->Passes(s);
    }
    if (alone >= 2) {
      Fail("no imputation: " + std::to_string(alone) +
           " players pass the rules alone, and each of them would get v(N) = 1");
    }
  }
  // The game now owns the tree, and Seen() turns false.
  game.Rule = std::shared_ptr<const VotingRule>(std::move(top_));
  return game;
}

}  // namespace nucleolus::reading
