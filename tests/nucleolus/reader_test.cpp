// Reading game files: the layouts of both orders, the exact numbers behind the doubles,
// and every kind of file the program refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "reading/game_reader.hpp"
#include "reading/reader_parts.hpp"
#include "game/game_values.hpp"
#include "reference.hpp"

namespace nucleolus {
namespace {

ReadOptions General(ValueOrder order = ValueOrder::Lex, bool prenucleolus = false) {
  ReadOptions options;
  options.Order = order;
  options.Prenucleolus = prenucleolus;
  return options;
}

ReadOptions Voting() {
  ReadOptions options;
  options.Kind = GameKind::Voting;
  return options;
}

std::string Numbers(std::size_t count, int first = 0) {
  std::string text;
  for (std::size_t k = 0; k < count; ++k) text += std::to_string(first + static_cast<int>(k)) + "\n";
  return text;
}

TEST(Reader, LexOrderIsTheOrderOfMemberLists) {
  for (int n = 2; n <= 9; ++n) {
    const std::vector<reference::Coalition> order = reference::CoalitionOrder(n);
    std::uint64_t mask = 1;
    for (std::size_t place = 1; place <= order.size(); ++place) {
      ASSERT_EQ(mask, order[place - 1]) << "n = " << n;
      ASSERT_EQ(LexCoalitionAt(place, n), order[place - 1]) << "n = " << n;
      mask = NextLexCoalition(mask, n);
    }
    EXPECT_EQ(mask, 0u);
  }
}

TEST(Reader, BothOrdersPlaceEveryValue) {
  for (int n = 1; n <= 6; ++n) {
    const std::size_t count = (std::size_t{1} << n) - 1;
    // Number k of the file is k (1-based); no imputations, so read for the prenucleolus.
    const Game lex = ParseGame(Numbers(count, 1), "lex", General(ValueOrder::Lex, true));
    const Game binary = ParseGame(Numbers(count, 1), "binary", General(ValueOrder::Binary, true));
    ASSERT_EQ(lex.Players, n);
    ASSERT_EQ(binary.Players, n);
    EXPECT_EQ(lex.Values[0], 0);
    EXPECT_EQ(lex.Values[count], 1);  // v(N) first
    for (std::size_t k = 1; k < count; ++k)
      EXPECT_EQ(lex.Values[reference::CoalitionAtPosition(n, k)], static_cast<double>(k + 1));
    for (std::size_t mask = 1; mask <= count; ++mask)
      EXPECT_EQ(binary.Values[mask], static_cast<double>(mask));  // v(N) last
  }
}

// Long files are read in pieces on several threads: every value lands in its place, and a
// bad number deep inside is reported with its own number.
TEST(Reader, LongFilesInPieces) {
  const int n = 18;
  const std::size_t count = (std::size_t{1} << n) - 1;
  std::string text = Numbers(count, 1);
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  const Game lex = ParseGame(text, "lex", General(ValueOrder::Lex, true));
  const Game binary = ParseGame(text, "binary", General(ValueOrder::Binary, true));
  EXPECT_EQ(lex.Values[count], 1);
  const std::vector<reference::Coalition> order = reference::CoalitionOrder(n);
  for (std::size_t k = 1; k < count; ++k)
    ASSERT_EQ(lex.Values[order[k - 1]], static_cast<double>(k + 1));
  for (std::size_t mask = 1; mask <= count; ++mask) ASSERT_EQ(binary.Values[mask], static_cast<double>(mask));
  const std::size_t at = text.find("\n200000\n");
  text.replace(at + 1, 6, "2o0000");
  try {
    ParseGame(text, "g", General());
    ADD_FAILURE() << "accepted";
  } catch (const GameReadError& e) {
    EXPECT_STREQ(e.what(), "g: \"2o0000\" (number 200000) is not a number");
  }
}

TEST(Reader, ExactNumbersBehindTheDoubles) {
  // Decimals the doubles recover: no rationals needed.
  Game game = ParseGame("1.5 0 0.25 -0.125e1 0 0.3 0", "f", General());
  EXPECT_EQ(game.ExactValues.DecimalPlaces, 2);
  EXPECT_TRUE(game.ExactValues.Rationals.empty());
  EXPECT_EQ(game.Values[3], 0.25);   // {1,2}, lex place 2
  EXPECT_EQ(game.Values[5], -1.25);  // {1,3}, lex place 3
  // Too many decimals or too large: every value as a rational.
  game = ParseGame("1 0 0.12345678901234567891 0 0 1e30 0", "f", General());
  ASSERT_EQ(game.ExactValues.Rationals.size(), 8u);
  EXPECT_EQ(game.ExactValues.Rationals[3], mpq_class("12345678901234567891/100000000000000000000"));
  EXPECT_EQ(game.ExactValues.Rationals[6], mpq_class("1000000000000000000000000000000"));
  EXPECT_EQ(game.ExactValues.Rationals[7], 1);

  game = ParseGame("7 3 2 2 0", "v", Voting());
  EXPECT_TRUE(game.IntegerWeights);
  EXPECT_EQ(game.IntegerQuota, 7);
  EXPECT_EQ(game.IntegerWeightValues, (std::vector<std::int64_t>{3, 2, 2, 0}));
  game = ParseGame("2.5 1 2.0 3", "v", Voting());
  EXPECT_FALSE(game.IntegerWeights);
  EXPECT_EQ(game.ExactVoting.DecimalPlaces, 1);
}

// 0.1 + 0.1 + 0.7 is below 0.9 in doubles; the coalition reaches the quota exactly.
TEST(Reader, VotingTiesAreDecidedExactly) {
  for (const char* text : {"0.9 0.1 0.1 0.7 0.05", "0.9 0.1 0.1 0.7 0.000000000000000000001"}) {
    const Game game = ParseGame(text, "v", Voting());
    const CoalitionValues values(game);
    EXPECT_EQ(values.Value(Coalition::FromMask(4, 0b0111)), 1.0) << text;
    EXPECT_EQ(values.Value(Coalition::FromMask(4, 0b1011)), 0.0) << text;
    EXPECT_EQ(values.Value(Coalition::FromMask(4, 0b1111)), 1.0) << text;
  }
}

struct BadFile {
  const char* Name;
  GameKind Kind;
  ValueOrder Order;
  bool Prenucleolus;
  std::string Text;
  const char* Message;  // part of the expected message
};

TEST(Reader, RefusesUnusableFiles) {
  const GameKind G = GameKind::General, V = GameKind::Voting;
  const ValueOrder L = ValueOrder::Lex, B = ValueOrder::Binary;
  const BadFile cases[] = {
      {"letters", G, L, false, "1 2 abc", "\"abc\" (number 3) is not a number"},
      {"two points", G, B, false, "1.2.3 0 0", "\"1.2.3\" (number 1) is not a number"},
      {"hex", G, L, false, "0x10 0 0", "is not a number"},
      {"inf", V, L, false, "inf 1 1", "is not a number"},
      {"nan", G, B, false, "0 0 nan", "is not a number"},
      {"bare exponent", G, L, false, "1e 0 0", "is not a number"},
      {"two signs", V, L, false, "3 +-1 1", "is not a number"},
      {"comma", G, L, false, "1,5 0 0", "is not a number"},
      {"control bytes", G, L, false, "1 2\x1b[2J 0", "\"2\\x1B[2J\" (number 2) is not a number"},
      {"overflow", G, L, false, "1e400 0 0", "number 1 (1e400) is out of range"},
      {"huge exponent", G, B, false, "0 0 1e-99999999999", "out of range"},
      {"empty", G, L, false, "", "0 numbers; a general game has 2^n - 1 numbers"},
      {"blank", G, B, false, " \n\t\n", "0 numbers"},
      {"two numbers", G, L, false, "1 2", "2 numbers; a general game"},
      {"six numbers", G, B, false, Numbers(6), "6 numbers"},
      {"2^n numbers", G, L, false, Numbers(16), "16 numbers"},
      {"no weight", V, L, false, "5", "1 number; a voting game has the quota and at least one weight"},
      {"no number", V, L, false, "", "0 numbers; a voting game"},
      {"negative weight", V, L, false, "3 2 -1 2", "the weight of player 2 (-1) is negative"},
      {"zero quota", V, L, false, "0 1 1", "the quota (0) is not positive"},
      {"negative quota", V, L, true, "-2 1 1", "the quota (-2) is not positive"},
      {"two win alone", V, L, false, "2 2 1 3", "no imputation: 2 players reach the quota alone"},
      {"no imputation lex", G, L, false, "1 1 1", "no imputation"},
      {"no imputation binary", G, B, false, "0.5 0.5 0.75", "no imputation"},
      {"no imputation exact", G, L, false, "0.3 0.1 0.2000001", "no imputation"},
  };
  for (const BadFile& c : cases) {
    ReadOptions options;
    options.Kind = c.Kind;
    options.Order = c.Order;
    options.Prenucleolus = c.Prenucleolus;
    try {
      ParseGame(c.Text, "game.txt", options);
      ADD_FAILURE() << c.Name << ": accepted";
    } catch (const GameReadError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("game.txt: ", 0), 0u) << c.Name << ": " << message;
      EXPECT_NE(message.find(c.Message), std::string::npos) << c.Name << ": " << message;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.Name << ": " << e.what();
    }
  }
}

// A path's control bytes are escaped in the message as a token's are.
TEST(Reader, MessagesEscapeThePath) {
  try {
    ParseGame("1 2", "a\x1b" "b\n.txt", General());
    ADD_FAILURE() << "accepted";
  } catch (const GameReadError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("a\\x1Bb\\n.txt: 2 numbers", 0), 0u) << e.what();
  }
}

TEST(Reader, AcceptedFiles) {
  // The prenucleolus needs no imputation.
  ReadOptions pre = General();
  pre.Prenucleolus = true;
  EXPECT_NO_THROW(ParseGame("1 1 1", "f", pre));
  // Sum of v({i}) equal to v(N) in the file's decimals, though not in doubles.
  EXPECT_NO_THROW(ParseGame("0.1 0.2 0.3", "f", General(ValueOrder::Binary)));
  const Game one = ParseGame("  -4.5\n", "f", General());
  EXPECT_EQ(one.Players, 1);
  EXPECT_EQ(one.Values[1], -4.5);
  // One player reaching the quota alone is a dictator, not a fault; a weight 0 is a dummy.
  EXPECT_NO_THROW(ParseGame("5 5 1 0", "v", Voting()));
  const Game signs = ParseGame("+3 +1 -0 2", "v", Voting());
  EXPECT_EQ(signs.Weights, (std::vector<double>{1, 0, 2}));
}

}  // namespace
}  // namespace nucleolus

namespace nucleolus {
namespace {

// A file is read, never mapped: one that shrinks or grows while it is read is refused
// ("changed while it was read") where a mapping would end in SIGBUS; and a .npy table read
// piece by piece from the file equals the one parsed from its bytes, in both orders.
TEST(Reader, FilesReadWithoutMapping) {
  const std::string path = testing::TempDir() + "reader-changing.txt";
  const auto write = [&](const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  for (const bool shrink : {true, false}) {
    write("100 0 60 80 0 90 0\n");
    reading::InputFile input(path);
    ASSERT_TRUE(input.Regular());
    ASSERT_EQ(truncate(path.c_str(), shrink ? 5 : 40), 0);
    try {
      input.Whole();
      ADD_FAILURE() << "read a file that changed";
    } catch (const GameReadError& e) {
      EXPECT_NE(std::string(e.what()).find("changed while it was read"), std::string::npos) << e.what();
    }
  }

  const int n = 17;
  const std::uint64_t count = (std::uint64_t{1} << n) - 1;
  std::string header = "{'descr': '<i8', 'fortran_order': False, 'shape': (" + std::to_string(count) + ",), }";
  header.resize(117, ' ');
  header += '\n';
  std::string bytes = std::string("\x93NUMPY\x01\x00\x76\x00", 10) + header;
  for (std::uint64_t k = 1; k <= count; ++k) {
    // Past 2^53 too, where the doubles do not hold the values.
    const std::int64_t v = k == count ? (std::int64_t{1} << 60) + 1 : static_cast<std::int64_t>(k * 2654435761u % 1000);
    bytes.append(reinterpret_cast<const char*>(&v), 8);
  }
  const std::string npy = testing::TempDir() + "reader-table.npy";
  write(bytes);
  ASSERT_EQ(std::rename(path.c_str(), npy.c_str()), 0);
  for (const ValueOrder order : {ValueOrder::Binary, ValueOrder::Lex}) {
    const Game fromFile = ReadGameFile(npy, General(order, true));
    const Game fromBytes = ParseGame(bytes, npy, General(order, true));
    EXPECT_EQ(fromFile.Values, fromBytes.Values);
    ASSERT_EQ(fromFile.ExactValues.Rationals.size(), count + 1);
    EXPECT_EQ(fromFile.ExactValues.Rationals, fromBytes.ExactValues.Rationals);
  }
  EXPECT_EQ(ReadGameFile(npy, General(ValueOrder::Binary, true)).ExactValues.Rationals.back(),
            mpq_class(mpz_class("1152921504606846977")));
  reading::InputFile input(npy);
  ASSERT_EQ(truncate(npy.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
  EXPECT_THROW(reading::ReadNpyFile(input, General()), GameReadError);
}

}  // namespace
}  // namespace nucleolus
