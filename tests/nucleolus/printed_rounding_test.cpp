// Games whose numbers are hard for floating point (values far apart, near ties, long
// decimals): the numbers printed for every certified answer, text and JSON, are the
// nearest doubles of its fractions.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "game/rounding.hpp"
#include "run_program.hpp"

namespace nucleolus {
namespace {

// A decimal with `digits` digits after the point.
std::string Fixed(std::uint64_t units, int digits) {
  std::string text = std::to_string(units);
  if (digits == 0) return text;
  // Pads with zeros so that a digit always stands before the point: 5 units with 3 digits become
  // "0005" and then "0.005". Without the padding the cut below would fall before the start of the
  // text.
  if (static_cast<int>(text.size()) <= digits) text = std::string(digits + 1 - text.size(), '0') + text;
  const std::size_t point = text.size() - static_cast<std::size_t>(digits);
  return text.substr(0, point) + "." + text.substr(point);
}

// v({1}), v({2}), v({1,2}), ... in bit order; the singletons never outweigh v(N).
std::vector<std::string> WideGame(int n, std::mt19937_64& random) {
  // Bit i of a mask stands for player i + 1, and the value of a mask sits at index mask - 1, so
  // the grand coalition, whose mask equals count, comes last.
  const int count = (1 << n) - 1;
  std::vector<std::string> v(count);
  int singles = 0;
  for (int mask = 1; mask < count; ++mask) {
    const int value = static_cast<int>(random() % 10);
    if (__builtin_popcount(mask) == 1) singles += value;
    v[mask - 1] = std::to_string(value);
  }
  // The loop has summed every singleton by now, so v(N) is that sum plus 0 to 9 and the game has
  // an imputation.
  v[count - 1] = std::to_string(singles + static_cast<int>(random() % 10));
  int huge;  // a coalition of two or more players
  // Draws again until the mask has two players or more, because a huge singleton would outweigh
  // v(N) and leave no imputation. The draw may hit the grand coalition itself, which only raises
  // v(N).
  do huge = static_cast<int>(random() % count) + 1;
  while (__builtin_popcount(huge) < 2);
  // The exponent lies between 6 and 300, so the largest value stays below 1e301 and within the
  // range of a double.
  v[huge - 1] = std::to_string(1 + random() % 9) + "." + std::to_string(random() % 1000) + "e" +
                std::to_string(6 + random() % 295);
  return v;
}

// v(S) = |S| + k 10^-e, k in 0..9, e in 7..9; v(N) has room for the singletons.
std::vector<std::string> NearTieGame(int n, std::mt19937_64& random) {
  const int count = (1 << n) - 1;
  const int e = 7 + static_cast<int>(random() % 3);
  std::uint64_t unit = 1;
  for (int i = 0; i < e; ++i) unit *= 10;
  std::vector<std::string> v(count);
  for (int mask = 1; mask <= count; ++mask) {
    // The n singletons together exceed n by at most 9 n units, 54 for the six players used here,
    // so 100 units on v(N) leave room for them. With e = 7, a pair with k = 4 is 20000004 units,
    // written "2.0000004".
    const std::uint64_t k = mask == count ? 100 : random() % 10;
    v[mask - 1] = Fixed(static_cast<std::uint64_t>(__builtin_popcount(mask)) * unit + k, e);
  }
  return v;
}

// Values with 14 significant digits, singletons below 10 and v(N) above their sum.
std::vector<std::string> LongDecimalGame(int n, std::mt19937_64& random) {
  const int count = (1 << n) - 1;
  std::vector<std::string> v(count);
  const std::uint64_t scale = 10000000000000ull;  // 10^13
  for (int mask = 1; mask <= count; ++mask) {
    const std::uint64_t size = static_cast<std::uint64_t>(__builtin_popcount(mask));
    // A coalition of s players gets less than 5 s, while the grand coalition gets at least 10 n,
    // so v(N) is above the sum of the singletons.
    const std::uint64_t units =
        mask == count ? 10 * size * scale + random() % scale : size * (random() % (10 * scale)) / 2;
    v[mask - 1] = Fixed(units, 13);
  }
  return v;
}

// Takes both JSON forms of a fraction, a string such as "91/2" and a plain integer such as 49. GMP
// does not reduce a fraction read from a string, and its arithmetic and comparisons expect lowest
// terms, hence the canonicalize.
mpq_class Fraction(const nlohmann::json& value) {
  mpq_class q(value.is_string() ? value.get<std::string>() : std::to_string(value.get<long>()));
  q.canonicalize();
  return q;
}

// Only standard output is captured; messages on standard error go wherever the test's own go.
// Single quotes keep the shell from splitting a path, so an argument must not contain one itself.
std::string RunProgram(const std::vector<std::string>& args, int& status) {
  std::string command = NUCLEOLUS_BINARY;
  for (const std::string& a : args) command += " '" + a + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start the program");
  std::string out;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, got);
  const int raw = pclose(pipe);
  // pclose returns a wait status, not an exit code; anything but a normal exit is reported as -1,
  // which no exit code equals.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

TEST(PrintedRounding, HardNumberFamilies) {
  using Generator = std::vector<std::string> (*)(int, std::mt19937_64&);
  const std::pair<const char*, Generator> families[] = {
      {"wide", WideGame}, {"tie", NearTieGame}, {"decimal", LongDecimalGame}};
  // The fixed seed feeds all three families in turn, so adding a draw in one generator changes
  // each game made after it.
  std::mt19937_64 random(2024);
  std::vector<std::string> files;
  for (const auto& [name, generate] : families) {
    for (int n = 3; n <= 6; ++n) {
      for (int g = 0; g < 8; ++g) {
        std::string text;
        for (const std::string& value : generate(n, random)) text += value + '\n';
        // Family, player count and number make each name unique, which matters because the results
        // are looked up by file below.
        files.push_back(testsupport::WriteTempFile(
            std::string(name) + "-" + std::to_string(n) + "-" + std::to_string(g) + ".txt", text));
      }
    }
  }
  std::vector<std::string> args = {"--json", "--order", "binary"};
  args.insert(args.end(), files.begin(), files.end());
  int status = -1;
  const std::string json = RunProgram(args, status);
  std::istringstream lines(json);
  std::map<std::string, nlohmann::json> byFile;
  // Keyed by file name, so the checks do not depend on the order of the lines. Two lines for one
  // file would collapse into one entry and show up in the size check.
  for (std::string line; std::getline(lines, line);) {
    nlohmann::json j = nlohmann::json::parse(line);
    const std::string file = j["file"];
    byFile[file] = std::move(j);
  }
  ASSERT_EQ(byFile.size(), files.size()) << json.substr(0, 2000);

  EXPECT_EQ(status, 0);
  for (const auto& [file, j] : byFile) {
    SCOPED_TRACE(file);
    ASSERT_FALSE(j.contains("error")) << j;
    ASSERT_EQ(j["certified"], true) << j;
    ASSERT_EQ(j["nucleolus"].size(), j["fractions"].size());
    // Compared with no tolerance: the printed decimal has to parse back to the very double that
    // rounding the fraction gives.
    for (std::size_t i = 0; i < j["fractions"].size(); ++i)
      EXPECT_EQ(j["nucleolus"][i].get<double>(), NearestDouble(Fraction(j["fractions"][i]))) << i;
    ASSERT_EQ(j["levels"].size(), j["level_fractions"].size());
    for (std::size_t k = 0; k < j["level_fractions"].size(); ++k)
      EXPECT_EQ(j["levels"][k].get<double>(), NearestDouble(Fraction(j["level_fractions"][k]))) << k;
  }

  // The text shows the same doubles, to 10 digits.
  args.erase(args.begin());
  const std::string text = RunProgram(args, status);
  std::istringstream textLines(text);
  const nlohmann::json* current = nullptr;
  int checked = 0;
  for (std::string line; std::getline(textLines, line);) {
    if (line.rfind("==> ", 0) == 0) {
      // The header is "==> " + file + " <==", so four characters go at each end. The lines that
      // follow belong to this file until the next header.
      current = &byFile.at(line.substr(4, line.size() - 8));
    } else if (current != nullptr && (*current)["certified"] == true) {
      const nlohmann::json& j = *current;
      if (line.rfind("x_", 0) == 0) {
        const std::size_t i = std::stoul(line.substr(2)) - 1;
        EXPECT_EQ(line.substr(line.find(" = ") + 3), DecimalText(NearestDouble(Fraction(j["fractions"][i])), 10))
            << j["file"];
        ++checked;
      } else if (line.rfind("levels:", 0) == 0) {
        std::string expected = "levels:";
        for (const nlohmann::json& t : j["level_fractions"]) expected += ' ' + DecimalText(NearestDouble(Fraction(t)), 10);
        EXPECT_EQ(line, expected) << j["file"];
      }
    }
  }
  // Fails if no payoff line was recognized, since the loop above would otherwise pass without
  // comparing anything.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace nucleolus
