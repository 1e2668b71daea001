#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <vector>

#include "api/exact_text.hpp"
#include "api/game_data.hpp"
#include "game/exact_numbers.hpp"
#include "game/voting_rule.hpp"
#include "game/double_decimal.hpp"
#include "game_file.hpp"
#include "reading/game_reader.hpp"

namespace nucleolus::api {

Error::~Error() = default;
GameError::~GameError() = default;
SolveError::~SolveError() = default;
Cancelled::~Cancelled() = default;

namespace {

// As for game files: decimals that the doubles recover exactly (see ExactNumbers).
constexpr long long kMaxDecimalPlaces = 15;
constexpr double kExactScaledLimit = 9007199254740992.0 / 16;  // 2^49
constexpr double kIntegerWeightLimit = 9007199254740992.0;     // 2^53
constexpr std::size_t kShownLength = 40;

std::string Plural(long long count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// A number's text as messages show it: escaped, and cut short when long.
std::string Shown(std::string_view text) {
  // Long text is cut before it is escaped, so no escape sequence is split.
  if (text.size() <= kShownLength) return common::EscapeForMessage(text);
  return common::EscapeForMessage(text.substr(0, kShownLength)) + "...";
}

std::string Shown(double v) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, v);
  (void)error;  // 32 bytes hold any double
  return std::string(text, end);
}

// k counts from 0, the message from 1; in a voting game number 1 is the quota.
[[noreturn]] void OutOfRange(const std::string& shown, std::size_t k) {
  throw GameError("number " + std::to_string(k + 1) + " (" + shown + ") is out of range");
}

mpq_class FromText(const std::string& text, std::size_t k) {
  mpq_class value;
  const TextFault fault = ParseExact(text, value);
  if (fault == TextFault::None) return value;
  if (fault == TextFault::OutOfRange) OutOfRange(Shown(text), k);
  throw GameError("\"" + Shown(text) + "\" (number " + std::to_string(k + 1) + ") " +
                  (fault == TextFault::ZeroDenominator ? "has denominator 0" : "is not a number"));
}

double Checked(double v, std::size_t k) {
  if (!std::isfinite(v)) OutOfRange(std::isnan(v) ? "nan" : "inf", k);
  return v == 0 ? 0.0 : v;  // no negative zero
}

// Decimals of q when its denominator divides a power of ten, else -1.
long long DecimalPlaces(const mpq_class& q) {
  // Needs q in lowest terms. For 3/40 the denominator 2^3 * 5 gives twos = 3 and fives = 1, so the
  // result is 3 decimals (0.075); for 1/3 a factor 3 is left over and the result is -1.
  mpz_class den = q.get_den();
  const long long twos = static_cast<long long>(mpz_scan1(den.get_mpz_t(), 0));
  den >>= static_cast<mp_bitcnt_t>(twos);
  long long fives = 0;
  for (; mpz_divisible_ui_p(den.get_mpz_t(), 5); ++fives) den /= 5;
  return den == 1 ? std::max(twos, fives) : -1;
}

// How the exact numbers behind `doubles` are held, as a game file's are: by the doubles
// and a count of decimals when those recover every number, else as rationals. `exact`
// empty: each double stands for its shortest decimal (game/double_decimal.hpp), as in a
// .npy file; a general game's (lazy) then says so by Shortest, a voting game's are made.
ExactNumbers Represent(const std::vector<double>& doubles, std::vector<mpq_class>&& exact, bool lazy) {
  long long places = 0;
  double largest = 0;
  for (std::size_t k = 0; k < doubles.size() && places >= 0; ++k) {
    const long long d = exact.empty() ? ShortestDecimalPlaces(doubles[k]) : DecimalPlaces(exact[k]);
    places = d < 0 || d > kMaxDecimalPlaces ? -1 : std::max(places, d);
    largest = std::max(largest, std::fabs(doubles[k]));
  }
  ExactNumbers numbers;
  if (places >= 0 && largest * std::pow(10.0, static_cast<double>(places)) < kExactScaledLimit) {
    numbers.DecimalPlaces = static_cast<int>(places);
  } else if (exact.empty() && lazy) {
    numbers.Shortest = true;
  } else if (exact.empty()) {
    numbers.Rationals = ShortestDecimals(doubles);
  } else {
    numbers.Rationals = std::move(exact);
  }
  return numbers;
}

// A general game from its numbers in the given order; `exact` as in Represent.
Game::Data General(std::vector<double> doubles, std::vector<mpq_class> exact, Order order) {
  const unsigned long long count = doubles.size();
  const unsigned long long size = count + 1;
  if (count < 1 || !std::has_single_bit(size) || size > (1ULL << 62)) {
    throw GameError(Plural(static_cast<long long>(count), "number") +
                    "; a general game has 2^n - 1 numbers (1, 3, 7, 15, 31, ...)");
  }
  const int n = std::countr_zero(size);
  const std::uint64_t grand = size - 1;
  Game::Data data;
  nucleolus::Game& game = data.Internal;
  game.Kind = GameKind::General;
  game.Players = n;
  // By bit mask, with v(empty set) = 0 in front.
  game.Values.assign(size, 0.0);
  std::vector<mpq_class> rationals(exact.empty() ? 0 : size);
  std::uint64_t mask = order == Order::Lex ? grand : 1;
  for (std::size_t k = 0; k < count; ++k) {
    game.Values[mask] = doubles[k];
    if (!exact.empty()) rationals[mask].swap(exact[k]);
    mask = NextInOrder(order, mask, n, grand);
  }
  std::vector<double>().swap(doubles);
  std::vector<mpq_class>().swap(exact);
  game.ExactValues = Represent(game.Values, std::move(rationals), true);
  return data;
}

// A quota as the description shows it: an integer, a decimal, else p/q.
std::string ExactShown(const mpq_class& q) {
  if (q.get_den() == 1) return q.get_num().get_str();
  const long long places = DecimalPlaces(q);
  if (places < 0 || places > kMaxDecimalPlaces) return q.get_str();
  mpz_class ten;
  mpz_ui_pow_ui(ten.get_mpz_t(), 10, static_cast<unsigned long>(places));
  const mpz_class scaled = q.get_num() * (ten / q.get_den());
  std::string digits = mpz_class(abs(scaled)).get_str();
  const auto point = static_cast<std::size_t>(places);
  if (digits.size() <= point) digits = std::string(point + 1 - digits.size(), '0') + digits;
  const std::size_t whole = digits.size() - point;
  return std::string(sgn(scaled) < 0 ? "-" : "") + digits.substr(0, whole) + "." + digits.substr(whole);
}

bool SameRule(const VotingRule& a, const VotingRule& b) {
  if (a.Kind != b.Kind || a.Quota != b.Quota || a.Weights != b.Weights ||
      a.Parts.size() != b.Parts.size())
    return false;
  for (std::size_t k = 0; k < a.Parts.size(); ++k)
    if (!SameRule(a.Parts[k], b.Parts[k])) return false;
  return true;
}

int WeightedRules(const VotingRule& rule) {
  if (rule.Kind == VotingRule::Op::Weighted) return 1;
  int count = 0;
  for (const VotingRule& part : rule.Parts) count += WeightedRules(part);
  return count;
}

// A general game from an array of doubles or int64s, read as a .npy file's data is: on
// every core, straight into the value table. Each double stands for its shortest decimal.
Game::Data FromArray(const void* values, std::size_t count, bool integers, Order order) {
  const unsigned long long size = count + 1ULL;
  if (count < 1 || !std::has_single_bit(size) || size > (1ULL << 62)) {
    throw GameError(Plural(static_cast<long long>(count), "number") +
                    "; a general game has 2^n - 1 numbers (1, 3, 7, 15, 31, ...)");
  }
  ReadOptions read;
  read.Order = order == Order::Binary ? ValueOrder::Binary
               : order == Order::Size ? ValueOrder::Size
                                      : ValueOrder::Lex;
  read.Prenucleolus = true;  // Solve refuses a game without imputations where it must
  Game::Data data;
  try {
    data.Internal = reading::GameFromArray(values, count, integers, "", read);
  } catch (const GameReadError& e) {
    const std::string_view message = e.what();
    throw GameError(std::string(message.substr(message.rfind(": ", 0) == 0 ? 2 : 0)));
  }
  return data;
}

// A voting game from the quota and the weights, in numbers[0] and numbers[1..n].
Game::Data Voting(std::vector<double> doubles, std::vector<mpq_class> exact,
                  const std::vector<std::string>& shown) {
  if (doubles.size() < 2) {
    throw GameError(Plural(static_cast<long long>(doubles.size()), "number") +
                    "; a voting game has the quota and at least one weight");
  }
  if (exact.empty())
    for (double v : doubles) exact.push_back(ShortestDecimal(v));
  Game::Data data;
  nucleolus::Game& game = data.Internal;
  game.Kind = GameKind::Voting;
  game.Players = static_cast<int>(doubles.size()) - 1;
  if (sgn(exact[0]) <= 0) throw GameError("the quota (" + shown[0] + ") is not positive");
  for (int i = 0; i < game.Players; ++i) {
    if (sgn(exact[i + 1]) < 0) {
      throw GameError("the weight of player " + std::to_string(i + 1) + " (" + shown[i + 1] +
                      ") is negative");
    }
  }
  game.Quota = doubles[0];
  game.Weights.assign(doubles.begin() + 1, doubles.end());
  game.ExactVoting = Represent(doubles, std::move(exact), false);
  double total = game.Quota;
  for (double w : game.Weights) total += w;
  if (game.ExactVoting.Rationals.empty() && game.ExactVoting.DecimalPlaces == 0 &&
      total < kIntegerWeightLimit) {
    game.IntegerWeights = true;
    game.IntegerQuota = static_cast<std::int64_t>(game.Quota);
    for (double w : game.Weights) game.IntegerWeightValues.push_back(static_cast<std::int64_t>(w));
  }
  return data;
}

// A number's position is the current length of doubles, so a second call goes on counting after
// the quota.
void AddTexts(std::span<const std::string> texts, std::vector<double>& doubles,
              std::vector<mpq_class>& exact) {
  for (const std::string& text : texts) {
    const std::size_t k = doubles.size();
    exact.push_back(FromText(text, k));
    const double v = NearestDouble(exact.back());
    // 1e400 passes ParseExact, whose limit is near 10^1000, but exceeds the range of double.
    if (std::isinf(v)) OutOfRange(Shown(text), k);
    doubles.push_back(v == 0 ? 0.0 : v);
  }
}

}  // namespace

Game::Game(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

int Game::Players() const { return data_->Internal.Players; }
bool Game::IsVoting() const { return data_->Internal.Kind == GameKind::Voting; }

bool Game::operator==(const Game& other) const {
  const nucleolus::Game& a = data_->Internal;
  const nucleolus::Game& b = other.data_->Internal;
  if (a.Kind != b.Kind || a.Players != b.Players) return false;
  if (a.Kind == GameKind::General) {
    if (a.Values != b.Values) return false;
    // Doubles alone recover one number each (see ExactNumbers), so equal doubles are equal
    // numbers unless one side holds rationals.
    if (a.ExactValues.Rationals.empty() && b.ExactValues.Rationals.empty()) return true;
    for (std::size_t mask = 1; mask < a.Values.size(); ++mask) {
      if (ExactNumber(a.ExactValues, a.Values, mask) != ExactNumber(b.ExactValues, b.Values, mask))
        return false;
    }
    return true;
  }
  if (a.Rule || b.Rule) return a.Rule && b.Rule && SameRule(*a.Rule, *b.Rule);
  const ExactVotingData x = ExactVotingNumbers(a), y = ExactVotingNumbers(b);
  return x.Quota == y.Quota && x.Weights == y.Weights;
}

std::string Game::Description() const {
  const nucleolus::Game& game = data_->Internal;
  const std::string players = Plural(game.Players, "player");
  if (game.Kind == GameKind::General) return "general game, " + players;
  if (game.Rule && game.Rule->Kind != VotingRule::Op::Weighted)
    return "voting game, " + players + ", " + Plural(WeightedRules(*game.Rule), "weighted rule");
  if (game.Rule) return "voting game, " + players + ", quota " + ExactShown(game.Rule->Quota);
  return "voting game, " + players + ", quota " + ExactShown(ExactVotingNumbers(game).Quota);
}

Game Game::FromValues(std::span<const double> values, Order order) {
  return Game(std::make_shared<const Data>(FromArray(values.data(), values.size(), false, order)));
}

Game Game::FromValues(std::span<const std::int64_t> values, Order order) {
  return Game(std::make_shared<const Data>(FromArray(values.data(), values.size(), true, order)));
}

Game Game::FromValues(std::span<const std::string> values, Order order) {
  std::vector<double> doubles;
  std::vector<mpq_class> exact;
  doubles.reserve(values.size());
  exact.reserve(values.size());
  AddTexts(values, doubles, exact);
  return Game(std::make_shared<const Data>(General(std::move(doubles), std::move(exact), order)));
}

Game Game::FromVotingRule(double quota, std::span<const double> weights) {
  std::vector<double> doubles = {Checked(quota, 0)};
  for (std::size_t k = 0; k < weights.size(); ++k) doubles.push_back(Checked(weights[k], k + 1));
  std::vector<std::string> shown;
  for (double v : doubles) shown.push_back(Shown(v));
  return Game(std::make_shared<const Data>(Voting(std::move(doubles), {}, shown)));
}

Game Game::FromVotingRule(const std::string& quota, std::span<const std::string> weights) {
  std::vector<double> doubles;
  std::vector<mpq_class> exact;
  AddTexts(std::span<const std::string>(&quota, 1), doubles, exact);
  AddTexts(weights, doubles, exact);
  std::vector<std::string> shown = {Shown(quota)};
  for (const std::string& w : weights) shown.push_back(Shown(w));
  return Game(std::make_shared<const Data>(Voting(std::move(doubles), std::move(exact), shown)));
}

Game Game::FromFile(const std::string& path, bool voting, Order order) {
  FileOptions options;
  options.Voting = voting;
  options.Values = order;
  return FromFile(path, options);
}

Game Game::FromFile(const std::string& path, const FileOptions& options) {
  ReadOptions read;
  read.Kind = options.Voting ? GameKind::Voting : GameKind::General;
  if (options.Values) {
    read.Order = *options.Values == Order::Binary ? ValueOrder::Binary
                 : *options.Values == Order::Size ? ValueOrder::Size
                                                  : ValueOrder::Lex;
  }
  read.Format = options.Written == Format::Text   ? FileFormat::Text
                : options.Written == Format::Json ? FileFormat::Json
                : options.Written == Format::Npy  ? FileFormat::Npy
                                                  : FileFormat::Auto;
  read.Prenucleolus = !options.NeedsImputations;
  Data data;
  try {
    data.Internal = ReadGameFile(path, read);
  } catch (const GameReadError& e) {
    throw GameError(e.what());
  }
  // Set after reading, for messages of later steps; a reading error above is passed on in the
  // reader's own words, without this prefix.
  data.Prefix = common::EscapeForMessage(path) + ": ";
  return Game(std::make_shared<const Data>(std::move(data)));
}

}  // namespace nucleolus::api
