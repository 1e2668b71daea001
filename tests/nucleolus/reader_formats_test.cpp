// The three file formats and the three orders: one game written every way reads to one
// game and one certified answer; fractions stay exact; each format's bad files are
// refused with a message that names the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "certify/certify.hpp"
#include "game/exact_numbers.hpp"
#include "reading/game_reader.hpp"
#include "run_program.hpp"
#include "sequence/solver.hpp"

namespace nucleolus {
namespace {

// Without an order the reader applies the default of the format, so tests pass nullopt where that
// default is itself under test.
ReadOptions In(std::optional<ValueOrder> order, GameKind kind = GameKind::General) {
  ReadOptions options;
  options.Order = order;
  options.Kind = kind;
  return options;
}

// A game given by the text of each coalition's value, by mask.
struct TextGame {
  int Players;
  // Holds 2^n texts, so a mask indexes it directly. The texts are kept as written, because turning
  // them into doubles would lose the digits that these tests are about.
  std::vector<std::string> Values;  // [mask], [0] unused
};

// Mask 5 gives "1,3", or "3,1" when reversed; players count from 1 while bits count from 0.
std::string Members(std::uint64_t mask, bool reversed = false) {
  std::vector<int> members;
  for (int i = 0; i < 64; ++i)
    if ((mask >> i) & 1) members.push_back(i + 1);
  if (reversed) std::reverse(members.begin(), members.end());
  std::string key;
  for (int m : members) {
    if (!key.empty()) key += ',';
    key += std::to_string(m);
  }
  return key;
}

// The places of the file, in `order`, as masks.
std::vector<std::uint64_t> FileOrder(ValueOrder order, int n) {
  // Places are counted from 1 to 2^n - 1, one for each non-empty coalition.
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  std::vector<std::uint64_t> masks;
  for (std::uint64_t place = 1; place <= grand; ++place) {
    switch (order) {
      case ValueOrder::Binary: masks.push_back(place); break;
      case ValueOrder::Size: masks.push_back(SizeCoalitionAt(place, n)); break;
      // The lex format puts v(N) first, so the other coalitions follow one place later, hence the
      // place - 1. For n = 3 the masks are 7, 1, 3, 5, 2, 6, 4.
      case ValueOrder::Lex: masks.push_back(place == 1 ? grand : LexCoalitionAt(place - 1, n)); break;
    }
  }
  return masks;
}

std::string Text(const TextGame& g, ValueOrder order) {
  std::string text;
  for (std::uint64_t mask : FileOrder(order, g.Players)) text += g.Values[mask] + "\n";
  return text;
}

// Keys in a shuffled order, members backwards, values as JSON numbers where they are
// decimals and as strings otherwise; coalitions of value 0 left out.
std::string Json(const TextGame& g) {
  std::vector<std::uint64_t> masks;
  for (std::uint64_t m = 1; m < g.Values.size(); ++m) masks.push_back(m);
  // The seed is fixed, so the shuffled file is the same on each run and a failure can be repeated.
  std::shuffle(masks.begin(), masks.end(), std::mt19937(7));
  std::string json = "{\"values\": {";
  bool first = true;
  for (std::uint64_t m : masks) {
    const std::string& v = g.Values[m];
    // A zero may be left out, as a missing coalition reads as 0, but the grand coalition has to
    // stay: the reader refuses a file without it.
    if (v == "0" && m + 1 != g.Values.size()) continue;
    json += first ? "\n  " : ",\n  ";
    first = false;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
    const bool quoted = v.find('/') != std::string::npos || m % 3 == 0;
    json += '"';
    // Odd masks list their members backwards, so mask 7 is written "3,2,1" and must still read as
    // {1,2,3}.
    json += Members(m, m % 2 == 1);
    json += "\": ";
    // A fraction has to be a string, since JSON has no such number. Every third mask is quoted as
    // well, so decimals are read in both forms.
    if (quoted) json += '"';
    json += v;
    if (quoted) json += '"';
  }
  // "players" comes after "values", so the reader meets the coalitions before it knows how many
  // players there are.
  return json + "},\n \"players\": " + std::to_string(g.Players) + "}\n";
}

// A .npy file as numpy.save writes it: the header padded to a multiple of 64 bytes.
std::string Npy(const std::string& descr, const std::string& shape, const std::string& data,
                bool fortran = false, int major = 1) {
  std::string dict = "{'descr': '" + descr + "', 'fortran_order': " + (fortran ? "True" : "False") +
                     ", 'shape': " + shape + ", }";
  // The bytes before the dictionary: 6 of magic, 2 of version, and a length field of 2 bytes in
  // version 1 or 4 otherwise. The + 1 in the padding counts the newline that ends the header.
  const std::size_t fixed = major == 1 ? 10 : 12;
  while ((fixed + dict.size() + 1) % 64 != 0) dict += ' ';
  dict += '\n';
  // The length 6 is given so that exactly the magic bytes are taken, the first of which is no
  // ASCII character.
  std::string bytes("\x93NUMPY", 6);
  bytes += static_cast<char>(major);
  bytes += '\0';
  const std::uint32_t length = static_cast<std::uint32_t>(dict.size());
  // Writes the header length with its low byte first, in 2 or 4 bytes. A version 1 header for
  // shape (3,) and '<f8' is padded to 118 bytes, stored as 76 00 in hexadecimal, and the data then
  // starts at byte 128.
  for (std::size_t k = 0; k < fixed - 8; ++k) bytes += static_cast<char>(length >> (8 * k) & 0xFF);
  return bytes + dict + data;
}

template <class T>
std::string Bytes(const std::vector<T>& values) {
  // Copies the values as they lie in memory, which agrees with the '<' in the type names on a
  // little-endian machine.
  std::string data(values.size() * sizeof(T), '\0');
  std::memcpy(data.data(), values.data(), data.size());
  return data;
}

std::string NpyOf(const Game& game, ValueOrder order, bool integers, int major = 1) {
  std::vector<double> doubles;
  std::vector<std::int64_t> ints;
  for (std::uint64_t mask : FileOrder(order, game.Players)) {
    doubles.push_back(game.Values[mask]);
    // The cast drops any fractional part, so `integers` suits only games whose values are whole.
    ints.push_back(static_cast<std::int64_t>(game.Values[mask]));
  }
  // The comma after the count makes the shape a Python tuple of one element, the form of a 1-D
  // array.
  std::string shape = "(";
  shape += std::to_string(doubles.size());
  shape += ",)";
  return integers ? Npy("<i8", shape, Bytes(ints), false, major) : Npy("<f8", shape, Bytes(doubles), false, major);
}

// The exact value of a decimal or a fraction, independently of the reader.
mpq_class ExactNumberForTest(const std::string& text) {
  // GMP reads "9/6" as it stands, so the fraction is reduced before anything compares it.
  if (text.find('/') != std::string::npos) {
    mpq_class q(text);
    q.canonicalize();
    return q;
  }
  const std::size_t e = text.find_first_of("eE");
  std::string mantissa = text.substr(0, e);
  long exponent = e == std::string::npos ? 0 : std::stol(text.substr(e + 1));
  const std::size_t point = mantissa.find('.');
  if (point != std::string::npos) {
    // Each digit after the point lowers the exponent by one: "123456789012345678.5" becomes the
    // integer 1234567890123456785 with exponent -1.
    exponent -= static_cast<long>(mantissa.size() - point - 1);
    mantissa.erase(point, 1);
  }
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(exponent)));
  // The base is given as 10 because dropping the point can leave leading zeros, "0.10" becoming
  // "010", and GMP would read that as octal if it chose the base itself.
  mpq_class value(mpz_class(mantissa, 10));
  // GMP's operators return expression objects of different types, so both branches are converted
  // to mpq_class to give the conditional one type.
  value = exponent >= 0 ? mpq_class(value * power) : mpq_class(value / power);
  value.canonicalize();
  return value;
}

void ExpectSameGame(const Game& a, const Game& b) {
  ASSERT_EQ(a.Players, b.Players);
  ASSERT_EQ(a.Values, b.Values);
  // Exact values are compared through ExactNumber and not field by field, since a game may keep
  // them as rationals or as doubles with a count of decimals.
  for (std::size_t m = 1; m < a.Values.size(); ++m)
    ASSERT_EQ(ExactNumber(a.ExactValues, a.Values, m), ExactNumber(b.ExactValues, b.Values, m)) << "mask " << m;
}

// Takes the path of the program itself: the solver finds the structure in floating point, and the
// certificate turns result.Fixed into exact payoffs. Two such points can therefore be compared
// with == and no tolerance.
std::vector<mpq_class> CertifiedPoint(const Game& game) {
  const Result result = Solve(game, Options{});
  EXPECT_EQ(result.Status, SolveStatus::Solved) << result.Message;
  const Certificate check = Certify(game, result.Fixed);
  EXPECT_TRUE(check.Certified) << check.Reason;
  return check.Payoffs;
}

TEST(ReaderFormats, SizeOrderIsBySizeThenByMemberList) {
  for (int n = 1; n <= 9; ++n) {
    std::vector<std::uint64_t> expected;
    for (std::uint64_t m = 1; m < (std::uint64_t{1} << n); ++m) expected.push_back(m);
    std::sort(expected.begin(), expected.end(), [](std::uint64_t a, std::uint64_t b) {
      if (std::popcount(a) != std::popcount(b)) return std::popcount(a) < std::popcount(b);
      // The lowest differing bit decides: for {1,2} and {1,3}, masks 3 and 5, it is the bit of
      // player 2, which only the first has, so {1,2} comes first. The test for equality keeps the
      // shift below 64, as countr_zero(0) is 64.
      return a != b && ((a >> std::countr_zero(a ^ b)) & 1);  // a has the first player they differ in
    });
    // One list checks two functions: SizeCoalitionAt jumps to a place directly, while
    // NextSizeCoalition steps from one coalition to the next.
    std::uint64_t mask = 1;
    for (std::size_t place = 1; place <= expected.size(); ++place) {
      ASSERT_EQ(SizeCoalitionAt(place, n), expected[place - 1]) << "n = " << n << ", place " << place;
      ASSERT_EQ(mask, expected[place - 1]) << "n = " << n;
      mask = NextSizeCoalition(mask, n);
    }
    // After the grand coalition the next mask is 0, the sign that the order has ended.
    EXPECT_EQ(mask, 0u);
  }
  // The README's table for n = 3.
  EXPECT_EQ(FileOrder(ValueOrder::Size, 3), (std::vector<std::uint64_t>{1, 2, 4, 3, 5, 6, 7}));
}

// Every form of one game reads to the same doubles and the same exact numbers, and gives
// the same certified nucleolus: decimals the doubles recover, fractions and long decimals
// that need rationals, and numbers hard for floating point.
TEST(ReaderFormats, EveryFormAndOrderGivesOneGame) {
  std::vector<TextGame> games;
  // The one empty text fills the unused index 0, so the values pushed below land at their own
  // masks.
  TextGame decimals{4, {""}}, fractions{4, {""}}, wide{3, {""}};
  for (std::uint64_t m = 1; m < 16; ++m) {
    const int size = std::popcount(m);
    // Mask 6 has two players and gets 2 * 10 + 1 and the decimal 6, "21.6". Singletons stay at 0,
    // so the game has an imputation.
    decimals.Values.push_back(size == 1 ? "0" : std::to_string(size * 10 + m % 5) + "." + std::to_string(m % 7));
    // Some fractions are not in lowest terms: mask 3 gives "9/6", which must read as 3/2. The
    // grand coalition, mask 15, gets 225/6.
    fractions.Values.push_back(size == 1 ? (m == 2 ? "-1/3" : "0") : std::to_string(m * m) + "/" + std::to_string(3 + m % 4));
  }
  // These values test the limits of doubles: 1/7 has no finite decimal, and 123456789012345678.5
  // has 19 digits, more than a double can keep.
  wide.Values = {"", "0", "0.000000000000000000001", "1e-7", "0", "1/7", "123456789012345678.5", "1e18"};
  for (const TextGame& g : {decimals, fractions, wide}) {
    SCOPED_TRACE(Text(g, ValueOrder::Binary));
    // The reference is read with no order given, so the test also fixes lex as the default of text
    // files.
    const Game reference = ParseGame(Text(g, ValueOrder::Lex), "g.txt", In(std::nullopt));
    const std::vector<mpq_class> answer = CertifiedPoint(reference);
    // Checks the reference against the separate parser above; otherwise all forms could agree on
    // the same wrong reading and pass.
    for (std::uint64_t m = 1; m < g.Values.size(); ++m)
      ASSERT_EQ(ExactNumber(reference.ExactValues, reference.Values, m), ExactNumberForTest(g.Values[m]));
    std::vector<std::pair<std::string, Game>> forms;
    for (ValueOrder order : {ValueOrder::Lex, ValueOrder::Binary, ValueOrder::Size})
      forms.emplace_back("text", ParseGame(Text(g, order), "g.txt", In(order)));
    forms.emplace_back("json", ParseGame(Json(g), "g.json", In(std::nullopt)));
    // The name "-" has no extension, so only the opening brace of the content tells the reader
    // that this is JSON.
    forms.emplace_back("json by its first byte", ParseGame(Json(g), "-", In(std::nullopt)));
    for (auto& [form, game] : forms) {
      SCOPED_TRACE(form);
      ExpectSameGame(game, reference);
      EXPECT_EQ(CertifiedPoint(game), answer);
    }
  }
}

// A float64 array stands for the shortest decimals of its values, as a text file would
// hold them; an int64 array for its integers. Three orders, both format versions.
TEST(ReaderFormats, NpyArraysInEveryOrder) {
  const Game text = ParseGame("0 0 0 0.1 0.2 2.675 1.5 -1e-5 0 0 3 3.3 4 4.5 10.25", "g.txt",
                              In(ValueOrder::Binary, GameKind::General));
  const Game ints = ParseGame("0 0 0 60 80 90 100", "g.txt", In(ValueOrder::Binary));
  for (ValueOrder order : {ValueOrder::Lex, ValueOrder::Binary, ValueOrder::Size}) {
    for (int major : {1, 2}) {
      // The trace packs both loop variables into one number: the order in the tens, the format
      // version in the last digit.
      SCOPED_TRACE(static_cast<int>(order) * 10 + major);
      // Binary order is tested by naming none, which makes it the required default for .npy files;
      // the other two have to be named.
      const std::optional<ValueOrder> given = order == ValueOrder::Binary ? std::nullopt : std::optional(order);
      ExpectSameGame(ParseGame(NpyOf(text, order, false, major), "g.npy", In(given)), text);
      ExpectSameGame(ParseGame(NpyOf(ints, order, true, major), "g.npy", In(given)), ints);
      // The same whole numbers stored as float64, under a name with no extension: the reader has
      // to know the format by its first bytes and still arrive at the same exact integers.
      ExpectSameGame(ParseGame(NpyOf(ints, order, false, major), "game", In(given)), ints);
    }
  }
  const Game decimals = ParseGame(NpyOf(text, ValueOrder::Binary, false), "g.npy", In(std::nullopt));
  // Mask 4 holds 0.1, which no double equals. The exact value must be 1/10, the shortest decimal
  // of the stored double, and not the double's own binary fraction.
  EXPECT_EQ(ExactNumber(decimals.ExactValues, decimals.Values, 4), mpq_class(1, 10));
  EXPECT_EQ(CertifiedPoint(decimals), CertifiedPoint(text));
  // Integers past 2^53 stay exact as int64.
  const std::int64_t big = (std::int64_t{1} << 62) + 1;
  // A double cannot hold 2^62 + 1 and would round it to 2^62, so the exact number has to be taken
  // from the integer itself.
  const Game exact = ParseGame(Npy("<i8", "(3,)", Bytes(std::vector<std::int64_t>{0, 0, big})), "g.npy", In(std::nullopt));
  EXPECT_EQ(exact.ExactValues.Rationals.at(3), mpq_class(mpz_class("4611686018427387905")));
}

TEST(ReaderFormats, ExactFractions) {
  Game game = ParseGame("8/3 0 1/4 0 0 -1/3 0", "g.txt", In(std::nullopt));
  // One fraction without a finite decimal moves the whole game to rationals: 2^3 entries by mask,
  // index 0 included.
  ASSERT_EQ(game.ExactValues.Rationals.size(), 8u);
  // The file is in lex order, so its first number, 8/3, belongs to the grand coalition, mask 7;
  // 1/4 is {1,2}, mask 3, and -1/3 is {2,3}, mask 6.
  EXPECT_EQ(game.ExactValues.Rationals[7], mpq_class(8, 3));
  EXPECT_EQ(game.ExactValues.Rationals[3], mpq_class(1, 4));
  EXPECT_EQ(game.ExactValues.Rationals[6], mpq_class(-1, 3));
  EXPECT_EQ(game.Values[7], 8.0 / 3);
  // A fraction with a decimal form keeps the doubles' fast path.
  game = ParseGame("3/2 0 1/4 0 0 -6/8 0", "g.txt", In(std::nullopt));
  EXPECT_TRUE(game.ExactValues.Rationals.empty());
  // The values are 1.5, 0.25 and -6/8 = -0.75, so two decimals are enough for all of them.
  EXPECT_EQ(game.ExactValues.DecimalPlaces, 2);
  EXPECT_EQ(game.Values[6], -0.75);
  // Rounded once: the double nearest to 1/3 and to a quotient of long integers.
  game = ParseGame("1/3 0 100000000000000000000000000001/300000000000000000000000000000", "g.txt",
                   In(ValueOrder::Binary, GameKind::General));
  EXPECT_EQ(game.Values[1], 1.0 / 3);
  // The quotient exceeds 1/3 by only about 3e-30, far less than the spacing of doubles there, so a
  // single rounding has to give the same double as 1/3.
  EXPECT_EQ(game.Values[3], 1.0 / 3);
  // A decimal too long for a double stays exact beside the recovered ones.
  const std::string huge = std::string(130, '3') + "00.5";
  // The number has 132 digits before the point, well within the range of a double but far beyond
  // its precision. Coalition {2} is missing and counts as 0.
  game = ParseGame("{\"players\": 2, \"values\": {\"1\": 0.1, \"1,2\": \"" + huge + "\"}}", "g.json",
                   In(std::nullopt));
  ASSERT_EQ(game.ExactValues.Rationals.size(), 4u);
  EXPECT_EQ(game.ExactValues.Rationals[3], ExactNumberForTest(huge));
  EXPECT_EQ(game.ExactValues.Rationals[1], mpq_class(1, 10));
  // Quota and weights.
  game = ParseGame("{\"quota\": \"2/3\", \"weights\": [\"1/3\", \"1/3\", 0.5]}", "v.json", In(std::nullopt));
  EXPECT_EQ(game.Kind, GameKind::Voting);
  // The quota is entry 0 and the weight of player i is entry i, so three voters make four entries.
  ASSERT_EQ(game.ExactVoting.Rationals.size(), 4u);
  EXPECT_EQ(game.ExactVoting.Rationals[0], mpq_class(2, 3));
  game = ParseGame("2/3 1/3 1/3 1/2", "v.txt", In(std::nullopt, GameKind::Voting));
  // Players 1 and 2 meet the quota exactly, 1/3 + 1/3 = 2/3, and the other two pairs exceed it.
  // Each pair wins and no one wins alone, so all three get 1/3 despite the larger third weight.
  EXPECT_EQ(CertifiedPoint(game), (std::vector<mpq_class>{mpq_class(1, 3), mpq_class(1, 3), mpq_class(1, 3)}));
}

struct BadFile {
  const char* Name;
  std::string Path;  // its extension picks the format
  std::string Bytes;
  // Only a part of the message, searched for anywhere after the path.
  const char* Message;
  GameKind Kind = GameKind::General;
};

TEST(ReaderFormats, RefusesBadFiles) {
  // The data of a valid two-player game, so in the .npy cases that use it whole, the header or the
  // options are at fault and not the values.
  const std::string f8 = Bytes(std::vector<double>{0, 0, 1});
  const GameKind V = GameKind::Voting;
  // Each case expects the message to point at the place of the fault: the number's position in a
  // text file, the coalition or player in JSON, the header field or the value's number in a .npy
  // file.
  const BadFile cases[] = {
      // fractions, in every place a number is read
      {"zero denominator", "g.txt", "1 0 1/0", "\"1/0\" (number 3) is not a number"},
      {"signed denominator", "g.txt", "1 0 1/-2", "\"1/-2\" (number 3) is not a number"},
      {"decimal fraction", "g.txt", "1.5/2 0 0", "\"1.5/2\" (number 1) is not a number"},
      {"two slashes", "g.txt", "8/3/2 0 0", "is not a number"},
      {"no numerator", "g.txt", "/3 0 0", "is not a number"},
      {"huge fraction", "g.txt", std::string(1, '1').append(1200, '0').append("/3 0 0"), "number 1 (1000000000000000000000000000000000000000...) is out of range"},
      {"voting fraction", "v.txt", "2/3 1/0 1", "\"1/0\" (number 2) is not a number", V},
      {"negative fraction weight", "v.txt", "2/3 -1/3 1", "the weight of player 1 (-1/3) is negative", V},
      // JSON
      {"duplicate", "g.json", R"({"players": 2, "values": {"1,2": 1, "2,1": 2}})", "coalition {1,2} is given twice"},
      {"out of range", "g.json", R"({"players": 3, "values": {"1,4": 1, "1,2,3": 2}})",
       "coalition \"1,4\" names player 4, but the game has 3 players"},
      {"out of range, players last", "g.json", R"({"values": {"1,2,3": 1, "4": 2}, "players": 3})",
       "coalition {4} names player 4, but the game has 3 players"},
      {"player twice", "g.json", R"({"players": 2, "values": {"1,1": 1}})", "names player 1 twice"},
      {"player 0", "g.json", R"({"players": 2, "values": {"0,1": 1}})", "\"0,1\" is not a coalition"},
      {"not a coalition", "g.json", R"({"players": 2, "values": {"1;2": 1}})", "\"1;2\" is not a coalition"},
      {"empty coalition", "g.json", R"({"players": 2, "values": {"": 1}})", "\"\" is not a coalition"},
      {"no grand coalition", "g.json", R"({"players": 3, "values": {"1,2": 1}})",
       "no value for the grand coalition {1,2,3}"},
      {"bad number", "g.json", R"({"players": 2, "values": {"2,1": "abc", "1,2": 1}})",
       "coalition {1,2}: \"abc\" is not a number"},
      {"bad JSON number", "g.json", R"({"players": 2, "values": {"1,2": 01}})", "coalition {1,2}: \"01\" is not a number"},
      {"literal", "g.json", R"({"players": 2, "values": {"1,2": true}})", "coalition {1,2}: \"true\" is not a number"},
      {"array value", "g.json", R"({"players": 2, "values": {"1,2": [1]}})", "coalition {1,2}: an array is not a number"},
      {"out of range number", "g.json", R"({"players": 1, "values": {"1": 1e400}})", "coalition {1}: \"1e400\" is out of range"},
      {"players 29", "g.json", R"({"players": 29, "values": {}})", "\"players\" is \"29\"; a general game has 1 to 28 players"},
      {"players 1.5", "g.json", R"({"players": 1.5, "values": {}})", "\"players\" is \"1.5\""},
      {"no players", "g.json", R"({"values": {"1": 1}})", "no \"players\""},
      {"no values", "g.json", R"({"players": 2})", "no \"values\""},
      {"unknown key", "g.json", R"({"players": 1, "values": {"1": 1}, "name": "x"})", "unknown key \"name\""},
      {"key twice", "g.json", R"({"players": 1, "players": 1})", "\"players\" is given twice"},
      {"both kinds", "g.json", R"({"players": 1, "values": {"1": 1}, "quota": 1, "weights": [1]})", "not both"},
      {"no game", "g.json", "{}", "no game"},
      {"not an object", "g.json", "[1, 2]", "a JSON game is an object"},
      {"cut short", "g.json", R"({"players": 2, "values": {"1,2": 1)", "',' or '}' after a coalition's value at byte 34"},
      {"text after", "g.json", R"({"players": 1, "values": {"1": 1}} x)", "more after the game's object"},
      {"control byte", "g.json", "{\"players\": 1, \"values\": {\"1\x1b\": 1}}", "no control byte in a string"},
      {"voting kind given", "g.json", R"({"players": 1, "values": {"1": 1}})", "--voting, but the file holds a general game", V},
      {"no weights", "v.json", R"({"quota": 1})", "no \"weights\""},
      {"bad weight", "v.json", R"({"quota": 1, "weights": [1, "x"]})", "the weight of player 2: \"x\" is not a number"},
      {"negative weight", "v.json", R"({"quota": 1, "weights": [1, -2]})", "the weight of player 2 (-2) is negative"},
      {"zero quota", "v.json", R"({"quota": "0/5", "weights": [1]})", "the quota (0/5) is not positive"},
      {"too many weights", "v.json", "{\"quota\": 1, \"weights\": [" + std::string(20001, '1') + "]}",
       "the weight of player 1: \"1111111111111111111111111111111111111111...\" is longer than 4096 characters"},
      // .npy
      {"not npy", "g.npy", "0 0 1", "not a NumPy .npy file"},
      {"version", "g.npy", Npy("<f8", "(3,)", f8, false, 9), ".npy format version 9.0"},
      {"float32", "g.npy", Npy("<f4", "(3,)", f8.substr(0, 12)), "dtype '<f4'; this program reads float64 ('<f8') or int64 ('<i8')"},
      {"big-endian", "g.npy", Npy(">f8", "(3,)", f8), "dtype '>f8' is big-endian"},
      {"fortran", "g.npy", Npy("<f8", "(3,)", f8, true), "Fortran order"},
      {"2-D", "g.npy", Npy("<f8", "(3, 1)", f8), "shape (3, 1); a general game is a 1-D array"},
      {"scalar", "g.npy", Npy("<f8", "()", f8.substr(0, 8)), "shape (); a general game is a 1-D array"},
      {"length", "g.npy", Npy("<f8", "(4,)", f8 + f8.substr(0, 8)), "4 values; a general game has 2^n - 1 values"},
      {"too long", "g.npy", Npy("<f8", "(536870911,)", f8), "536870911 values; a general game has at most 28 players"},
      {"data short", "g.npy", Npy("<f8", "(3,)", f8.substr(0, 20)), "the array's 3 values need 24 bytes of data; the file has 20"},
      {"data long", "g.npy", Npy("<f8", "(3,)", f8 + "x"), "need 24 bytes of data; the file has 25"},
      {"nan", "g.npy", Npy("<f8", "(3,)", Bytes(std::vector<double>{0, NAN, 1})), "value 2 (coalition {2}) is nan"},
      {"header", "g.npy", Npy("<f8", "[3]", f8), "the .npy header is no dictionary"},
      {"voting npy", "g.npy", Npy("<f8", "(3,)", f8), "--voting reads text and JSON files", V},
      {"no imputation", "g.npy", Npy("<i8", "(3,)", Bytes(std::vector<std::int64_t>{1, 1, 1})), "no imputation"},
  };
  for (const BadFile& c : cases) {
    try {
      ParseGame(c.Bytes, c.Path, In(std::nullopt, c.Kind));
      // Reached only when ParseGame did not throw, so a bad file that is read without complaint
      // counts as a failure.
      ADD_FAILURE() << c.Name << ": accepted";
    } catch (const GameReadError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(c.Path + ": ", 0), 0u) << c.Name << ": " << message;
      EXPECT_NE(message.find(c.Message), std::string::npos) << c.Name << ": " << message;
      // Some inputs hold numbers of more than a thousand digits, so this bound requires the
      // message to quote them shortened.
      EXPECT_LT(message.size(), 300u) << c.Name;
    } catch (const std::exception& e) {
      // An exception of another type is a failure too, but it is caught here so that the remaining
      // cases still run and the case is named.
      ADD_FAILURE() << c.Name << ": " << e.what();
    }
  }
}

// Published games converted to JSON and .npy at test time give the certified answers of
// their text files, read through the files as a user's would be.
TEST(ReaderFormats, PublishedGamesInEveryFormat) {
  const std::filesystem::path dir = std::filesystem::path(BNF_DATA_DIR) / "games";
  for (const char* name : {"t1n10j1.txt", "t2n10j7.txt", "t3n5j3.txt", "t4n10j20.txt", "t4n15j1.txt"}) {
    SCOPED_TRACE(name);
    const Game text = ReadGameFile((dir / name).string(), ReadOptions{});
    // The answer from the text file is the standard; each converted file has to reproduce it
    // fraction for fraction.
    const std::vector<mpq_class> answer = CertifiedPoint(text);
    TextGame values{text.Players, {""}};
    // Goes through an integer, so it holds only for games with whole values. A lost fraction would
    // show in the comparison with the text game below.
    for (std::size_t m = 1; m < text.Values.size(); ++m) values.Values.push_back(std::to_string(static_cast<long long>(text.Values[m])));
    const std::string stem = std::filesystem::path(name).stem().string();
    const std::string json = testsupport::WriteTempFile(stem + ".json", Json(values));
    const std::string npy = testsupport::WriteTempFile(stem + ".npy", NpyOf(text, ValueOrder::Binary, false));
    // Differs from the file before it in type, order and format version. The order is not recorded
    // in a .npy file, so this one must be read with lex named, while the binary one needs no
    // option.
    const std::string lexNpy = testsupport::WriteTempFile(stem + "-lex.npy", NpyOf(text, ValueOrder::Lex, true, 2));
    ExpectSameGame(ReadGameFile(json, ReadOptions{}), text);
    // Reads the file again and runs the solver and the certificate on it, so the answer itself is
    // compared and not just the values read.
    EXPECT_EQ(CertifiedPoint(ReadGameFile(json, ReadOptions{})), answer);
    EXPECT_EQ(CertifiedPoint(ReadGameFile(npy, ReadOptions{})), answer);
    EXPECT_EQ(CertifiedPoint(ReadGameFile(lexNpy, In(ValueOrder::Lex))), answer);
  }
}

}  // namespace
}  // namespace nucleolus
