/*
 * Checks how number files become vectors of 32-bit integers or long doubles, and how the token
 * reader below them treats a stream it is lent. Most cases write a small temporary file, read it
 * back and compare either the values or the exception type. GameFileError stands for input that
 * can't be opened, read or parsed, GameLimitError for well-formed input with too many or too large
 * numbers. The two must stay distinct.
 */
#include "game_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "run_program.hpp"

namespace {

using common::GameFileError;
using common::GameLimitError;
using testsupport::WriteTempFile;

TEST(ReadIntegerFile, LayoutOverLinesDoesNotMatter) {
  const std::vector<std::int32_t> expected = {5, 3, 2, 2};
  const char* layouts[] = {"5 3 2 2", "5 3 2 2\n", "5\n3\n2\n2\n\n\n", "\t5  3\r\n2 2   \n  ",
                           "+5 3 2 2"};
  int serial = 0;
  for (const char* text : layouts) {
    const std::string path = WriteTempFile("ints" + std::to_string(serial++), text);
    EXPECT_EQ(common::ReadIntegerFile(path, 31), expected) << text;
  }
}

TEST(ReadIntegerFile, TokensThatAreNotInt32AreReadFailures) {
  // Each token sits between the valid numbers 4 and 2, so only the middle one can cause the
  // failure. 2147483648 and -2147483649 lie one step outside the int32 range, whose two end values
  // are accepted below.
  const char* tokens[] = {"1.5", "2147483648", "-2147483649", "abc", "3x", "+-3", "-", "+", "1e3"};
  for (const char* token : tokens) {
    const std::string path = WriteTempFile("badint", std::string("4 ") + token + " 2");
    EXPECT_THROW(common::ReadIntegerFile(path, 31), GameFileError) << token;
  }
  const std::string path = WriteTempFile("extremes", "-2147483648 2147483647");
  // The lowest value is spelled -2147483647 - 1 because 2147483648 does not fit an int, so
  // negating that literal would leave int arithmetic.
  EXPECT_EQ(common::ReadIntegerFile(path, 31),
            (std::vector<std::int32_t>{-2147483647 - 1, 2147483647}));
}

TEST(ReadIntegerFile, MoreNumbersThanTheLimitAreRefused) {
  const std::string path = WriteTempFile("many", "1 2 3 4");
  // The limit is inclusive: four numbers fail with limit 3 and pass with limit 4.
  EXPECT_THROW(common::ReadIntegerFile(path, 3), GameLimitError);
  EXPECT_EQ(common::ReadIntegerFile(path, 4).size(), 4u);
}

TEST(ReadRealFile, DecimalRealsOnly) {
  const std::string good = WriteTempFile("reals", "1e3 .5 1. -2.5E-1 +7 0.1");
  const std::vector<long double> values = common::ReadRealFile(good, 100);
  const std::vector<long double> expected = {1000.0L, 0.5L, 1.0L, -0.25L, 7.0L, 0.1L};
  EXPECT_EQ(values, expected);
  // strtold by itself would accept inf, nan and 0x10, and would stop early in 1.2.3 or 1,5 without
  // an error, so the reader has to check the whole token against a decimal grammar.
  const char* tokens[] = {"inf", "nan", "0x10", "1e", "1.2.3", ".", "e5", "1,5"};
  for (const char* token : tokens) {
    const std::string path = WriteTempFile("badreal", std::string("1 ") + token);
    EXPECT_THROW(common::ReadRealFile(path, 100), GameFileError) << token;
  }
  // A number, but beyond long double.
  EXPECT_THROW(common::ReadRealFile(WriteTempFile("hugereal", "1 1e99999"), 100), GameLimitError);
}

TEST(ReadFile, MissingOrUnreadableFilesAreReadFailures) {
  EXPECT_THROW(common::ReadIntegerFile("/nonexistent/game.txt", 31), GameFileError);
  EXPECT_THROW(common::ReadRealFile("/nonexistent/game.txt", 31), GameFileError);
  // A directory can be opened for reading on Linux but yields an error once it is read, so this
  // reaches a later failure than a missing path does.
  EXPECT_THROW(common::ReadIntegerFile("/", 31), GameFileError);
  try {
    common::ReadIntegerFile("/nonexistent/game.txt", 31);
  } catch (const GameFileError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/game.txt"), std::string::npos);
  }
}

}  // namespace

namespace {

TEST(ReadRealFile, IntegerTokensGiveTheValueStrtoldGives) {
  const char* tokens[] = {"0", "-0", "+12", "999999999999999999", "1234567890123456789",
                          "-18446744073709551615", "007"};
  std::string text;
  for (const char* token : tokens) text += std::string(token) + "\n";
  const std::vector<long double> values =
      common::ReadRealFile(testsupport::WriteTempFile("ints-as-reals", text), 100);
  // Must stop the test on a mismatch, since the loop indexes tokens by positions in values.
  ASSERT_EQ(values.size(), std::size(tokens));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const long double expected = std::strtold(tokens[i], nullptr);
    EXPECT_EQ(values[i], expected) << tokens[i];
    // -0 and 0 compare equal, so only the sign bit shows whether the minus of "-0" survived.
    EXPECT_EQ(std::signbit(values[i]), std::signbit(expected)) << tokens[i];
  }
}

}  // namespace

namespace {

TEST(GameFileTokens, ReadsAnOpenStreamAndLeavesItOpen) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  std::fputs("  4 3\n-2.5 x\x01 ", stream);
  // Moves back to the start and makes the switch from writing to reading on the same stream valid.
  std::rewind(stream);
  std::vector<std::string> got;
  {
    // The inner block ends the reader's life before the stream is tested again. The tokens are
    // copied into got, which is still compared after the reader is gone.
    common::GameFileTokens tokens(stream, "-");
    std::string_view token;
    while (tokens.Next(token)) got.emplace_back(token);
    try {
      tokens.ThrowInvalidToken(got.back());
    } catch (const GameFileError& error) {
      EXPECT_STREQ(error.what(), "E/A-FEHLER: UNGUELTIGE ZAHL \"x\\x01\" IN DATEI \"-\"");
    }
  }
  EXPECT_EQ(got, (std::vector<std::string>{"4", "3", "-2.5", "x\x01"}));
  EXPECT_EQ(std::fputc('1', stream), '1');  // still open
  std::fclose(stream);
}

}  // namespace
