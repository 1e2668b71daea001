// A game of several weighted rules solved and certified two ways in one run: from its rules
// (the branch and bound oracle, the check listing coalitions from the rules) and from its
// full table of 2^n values (the general oracle and check), with the exact answers compared.
// With --npy PATH the table is also written as an int64 .npy in bit order, for the program:
// `build/nucleolus --json PATH`.
//   nucleolus_rules_bench [FILE.json] [--npy PATH]      (default: examples/eu-council.json)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "certify/certify.hpp"
#include "game/voting_rule.hpp"
#include "reading/game_reader.hpp"
#include "sequence/solver.hpp"

namespace {

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct Run {
  double Solve = 0, Certify = 0;
  nucleolus::Result Result;
  nucleolus::Certificate Check;
};

Run SolveAndCertify(const nucleolus::Game& game) {
  Run run;
  auto start = std::chrono::steady_clock::now();
  run.Result = nucleolus::Solve(game, nucleolus::Options{});
  run.Solve = Since(start);
  start = std::chrono::steady_clock::now();
  run.Check = nucleolus::Certify(game, run.Result.Fixed);
  run.Certify = Since(start);
  return run;
}

void Print(const char* name, const Run& run) {
  std::printf("%-12s %4d LPs %5lld rounds  solve %8.3f s (oracle %8.3f, LP %7.3f)  certify %7.3f s  %s\n", name,
              run.Result.LpCount, run.Result.Rounds, run.Solve, run.Result.OracleSeconds, run.Result.LpSeconds,
              run.Certify, run.Check.Certified ? "certified" : ("NOT certified: " + run.Check.Reason).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string file = "examples/eu-council.json", npy;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--npy") == 0 && k + 1 < argc) npy = argv[++k];
    else file = argv[k];
  }
  nucleolus::Game rules;
  try {
    rules = nucleolus::ReadGameFile(file, nucleolus::ReadOptions{});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (!rules.Rule || rules.Players > 28) {
    std::fprintf(stderr, "%s: not a game of several rules of at most 28 players\n", file.c_str());
    return 1;
  }
  const int n = rules.Players;
  std::printf("%s: %d players\n", file.c_str(), n);
  const Run fromRules = SolveAndCertify(rules);
  Print("rules", fromRules);

  auto start = std::chrono::steady_clock::now();
  nucleolus::Game table;
  table.Kind = nucleolus::GameKind::General;
  table.Players = n;
  table.Source = file + " (table)";
  const std::size_t count = std::size_t{1} << n;
  table.Values.resize(count);
  {
    const nucleolus::FlatRule flat(*rules.Rule);
    std::vector<std::uint8_t> pass(std::size_t{1} << std::min(n, 11));  // the rule's block
    for (std::size_t first = 0; first < count; first += pass.size()) {
      const std::size_t c = std::min(pass.size(), count - first);
      flat.PassBlock(first, c, pass.data());
      for (std::size_t k = 0; k < c; ++k) table.Values[first + k] = pass[k];
    }
  }
  table.Values[0] = 0;
  table.Values[count - 1] = 1;
  std::printf("table of 2^%d values built in %.3f s\n", n, Since(start));
  if (!npy.empty()) {
    std::ofstream out(npy, std::ios::binary);
    std::string header = "{'descr': '<i8', 'fortran_order': False, 'shape': (" + std::to_string(count - 1) + ",), }";
    header.append(64 - (10 + header.size() + 1) % 64, ' ');
    header += '\n';
    const unsigned short length = static_cast<unsigned short>(header.size());
    out.write("\x93NUMPY\x01\x00", 8);
    out.put(static_cast<char>(length & 0xff));
    out.put(static_cast<char>(length >> 8));
    out << header;
    std::vector<std::int64_t> buffer;
    for (std::size_t s = 1; s < count; s += buffer.size()) {
      buffer.assign(std::min<std::size_t>(1 << 20, count - s), 0);
      for (std::size_t k = 0; k < buffer.size(); ++k) buffer[k] = static_cast<std::int64_t>(table.Values[s + k]);
      out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size() * 8));
    }
    std::printf("wrote %s\n", npy.c_str());
  }
  const Run fromTable = SolveAndCertify(table);
  Print("value table", fromTable);

  const bool same = fromRules.Check.Certified && fromTable.Check.Certified &&
                    fromRules.Check.Payoffs == fromTable.Check.Payoffs;
  std::printf("exact nucleolus %s; whole run rules / table = %.3f\n", same ? "the same" : "DIFFERS",
              (fromRules.Solve + fromRules.Certify) / (fromTable.Solve + fromTable.Certify));
  return same ? 0 : 2;
}
