// A cooperative game with transferable utility, as the library takes it: coalition
// values, a weighted voting rule, or a game file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#define NUCLEOLUS_API __attribute__((visibility("default")))

namespace nucleolus::api {

// Every error of the library; what() is the message the nucleolus program prints.
class NUCLEOLUS_API Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~Error() override;
};
// A game it cannot use: a malformed number, a wrong count, no imputation, too large.
class NUCLEOLUS_API GameError : public Error {
 public:
  using Error::Error;
  ~GameError() override;
};
// The LP library failed on a game.
class NUCLEOLUS_API SolveError : public Error {
 public:
  using Error::Error;
  ~SolveError() override;
};
// Options::Cancelled asked the solve to stop.
class NUCLEOLUS_API Cancelled : public Error {
 public:
  using Error::Error;
  ~Cancelled() override;
};

// The order of 2^n - 1 coalition values.
enum class Order {
  Binary,  // v(S) for the bit masks S = 1, 2, ..., 2^n - 1 (bit i - 1 is player i):
           // v({1}), v({2}), v({1,2}), v({3}), ..., v(N)
  Lex,     // v(N), then the proper coalitions in the order of their sorted member lists:
           // v({1}), v({1,2}), v({1,2,3}), ..., v({n}); the game files' order
  Size,    // by size, then by member list: v({1}), ..., v({n}), v({1,2}), v({1,3}), ..., v(N)
};

// How a game file is written.
enum class Format {
  Auto,  // by the name's extension (.json, .npy), else by the first bytes, else text
  Text,  // whitespace-separated numbers
  Json,  // {"players", "values"}, {"quota", "weights"}, or rules combined by "all" / "any"
  Npy,   // a NumPy 1-D '<f8' or '<i8' array of the 2^n - 1 values
};

struct FileOptions {
  bool Voting = false;           // the quota, then the weights; else 2^n - 1 values
  std::optional<Order> Values;   // of a text or .npy file; unset: lex for text, binary for .npy
  Format Written = Format::Auto;
  // Refuse a game without imputations as soon as reading shows it, as the nucleolus
  // program does for the concepts on the imputations (Solve checks it anyway).
  bool NeedsImputations = false;
};

class NUCLEOLUS_API Game {
 public:
  // A general game. Each double stands for the shortest decimal that reads back as it
  // (0.1 is one tenth; docs/float64.md), as in a .npy file.
  static Game FromValues(std::span<const double> values, Order order = Order::Binary);
  // The same from exact numbers as text: integers, decimals ("0.1", "-2.5e-3") or
  // fractions ("8/3").
  static Game FromValues(std::span<const std::string> values, Order order = Order::Binary);
  // The same from integers, each exact (also past 2^53), read without a copy of the span.
  static Game FromValues(std::span<const std::int64_t> values, Order order = Order::Binary);

  // A weighted voting game: v(S) = 1 when the weight of S reaches the quota, else 0
  // (and v(N) = 1). Quota positive, weights nonnegative.
  static Game FromVotingRule(double quota, std::span<const double> weights);
  static Game FromVotingRule(const std::string& quota, std::span<const std::string> weights);

  // A game file as the nucleolus program reads it ("-" is standard input): a voting game
  // (the quota, then the weights) or a general game (2^n - 1 values in `order`).
  static Game FromFile(const std::string& path, bool voting = false, Order order = Order::Lex);
  static Game FromFile(const std::string& path, const FileOptions& options);

  int Players() const;
  bool IsVoting() const;
  // What was read, as the nucleolus program's first line says: "general game, 3 players",
  // "voting game, 6 players, quota 5", "voting game, 27 players, 3 weighted rules".
  std::string Description() const;
  // The same game exactly: the same kind, players and numbers (each number's exact value),
  // however each was given.
  bool operator==(const Game& other) const;

  struct Data;  // the library's own form of the game
  const Data& Internal() const { return *data_; }

 private:
  explicit Game(std::shared_ptr<const Data> data);
  std::shared_ptr<const Data> data_;
};

}  // namespace nucleolus::api
