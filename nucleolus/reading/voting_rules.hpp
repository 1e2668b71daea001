// JSON voting files of several weighted rules. A rule is {"quota": q, "weights": [...]},
// {"all": [rule, ...]} (every one must hold) or {"any": [rule, ...]} (one must hold),
// nested; the file's object is itself a rule. A file of one weighted rule stays the plain
// voting game; "all" or "any" at the top make a game of several rules, whose players are
// the weights' common count.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/voting_rule.hpp"
#include "reading/game_reader.hpp"

namespace nucleolus::reading {

inline constexpr int kMaxRuleDepth = 32;    // nested "all"/"any"
inline constexpr int kMaxRuleLeaves = 256;  // weighted rules in one file

// What the rule parser borrows from the JSON reader: its bytes and its tokens. Fail and
// Syntax throw GameReadError.
struct JsonTokens {
  std::function<int()> Peek;
  std::function<int()> Get;
  std::function<void()> SkipBlanks;
  std::function<std::string()> Key;                                 // a quoted key
  std::function<std::string(const std::string& what)> NumberText;  // a number's text
  std::function<void(const std::string& what)> Fail;
  std::function<void(const std::string& what)> Syntax;  // "expected <what> at byte ..."
};

// Reads and checks rules; one per file.
class RuleReader {
 public:
  explicit RuleReader(JsonTokens tokens) : t_(std::move(tokens)) {}

  // The value of a top-level "all" or "any", the bytes at its array.
  void TopMember(const std::string& key);
  bool Seen() const { return top_ != nullptr; }
  // The game of the rule read, checked: weights of one count, quotas > 0, weights >= 0,
  // numbers that integers of 62 bits hold at their rule's common denominator, and (unless
  // the prenucleolus is asked) no two players who pass alone.
  Game MakeGame(const std::string& source, const ReadOptions& options);

 private:
  void Parts(VotingRule& rule, const std::string& path, int depth);
  void Object(VotingRule& rule, const std::string& path, int depth);
  void Weighted(VotingRule& rule, const std::string& path, const std::string& quota,
                const std::vector<std::string>& weights);
  [[noreturn]] void Fail(const std::string& what) const;

  JsonTokens t_;
  std::unique_ptr<VotingRule> top_;
  int leaves_ = 0;
};

}  // namespace nucleolus::reading
