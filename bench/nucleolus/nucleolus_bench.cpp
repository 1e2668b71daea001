// nucleolus against dunmerel and karvos on generated games; see README.md in this folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "published_games.hpp"
#include "timed_run.hpp"

namespace fs = std::filesystem;
using nucleolus_bench::GeneralGame;
using nucleolus_bench::RandomVotingGame;
using nucleolus_bench::Run;
using nucleolus_bench::RunProgram;

namespace {

struct Settings {
  fs::path Programs;  // folder holding nucleolus, dunmerel, karvos
  fs::path Data = BNF_DATA_DIR;
  std::vector<int> Types{1, 2, 3, 4};
  std::vector<int> Sizes{16, 20, 22, 24, 26};
  std::vector<int> VotingSizes{30, 50, 100, 200};
  std::vector<int> MaxWeights{100, 1000};
  int Instances = 1;
  bool Dunmerel20 = false;
  bool Others = true;
  bool General = true;
  bool Voting = true;
  int Repeat = 1;
  double Timeout = 900;
  std::optional<fs::path> Keep;
};

// ---- writing games ------------------------------------------------------------------

class NumberWriter {
 public:
  explicit NumberWriter(const fs::path& p) : out_(p, std::ios::binary) {}
  ~NumberWriter() { Flush(); }
  void Put(long long v) {
    if (buffer_.size() > (1 << 20)) Flush();
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    buffer_.append(text, end);
    buffer_.push_back('\n');
  }
  void Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

 private:
  std::ofstream out_;
  std::string buffer_;
};

// dunmerel's order: v(N), then the proper coalitions by their sorted member lists.
void WriteLex(NumberWriter& w, const std::vector<double>& v, int n, int from, std::uint64_t mask,
              std::uint64_t grand) {
  for (int i = from; i < n; ++i) {
    const std::uint64_t s = mask | std::uint64_t{1} << i;
    if (s != grand) w.Put(std::llround(v[s]));
    WriteLex(w, v, n, i + 1, s, grand);
  }
}

void WriteGeneral(const fs::path& p, const std::vector<double>& v, int n, bool binary) {
  NumberWriter w(p);
  const std::uint64_t grand = (std::uint64_t{1} << n) - 1;
  if (binary) {
    for (std::uint64_t s = 1; s <= grand; ++s) w.Put(std::llround(v[s]));
  } else {
    w.Put(std::llround(v[grand]));
    WriteLex(w, v, n, 0, 0, grand);
  }
}

// ---- parsing answers ----------------------------------------------------------------

std::vector<double> PayoffsOf(const std::string& dialogue) {
  static const std::regex line(R"(Nuk?\[(\d+)\]\s*=\s*([-+0-9.eE]+))");
  std::vector<double> x;
  for (auto it = std::sregex_iterator(dialogue.begin(), dialogue.end(), line); it != std::sregex_iterator(); ++it) {
    const std::size_t i = std::stoul((*it)[1]);
    if (x.size() < i) x.resize(i, NAN);
    x[i - 1] = std::stod((*it)[2]);
  }
  return x;
}

// "ZEITAUFWAND IN SEKUNDEN : 12.345" (dunmerel), else "HOUR = 0  MIN = 0  SEC = 1   MSEC = 234".
double OwnSeconds(const std::string& dialogue) {
  static const std::regex seconds(R"(IN SEKUNDEN\s*:\s*([0-9.]+))");
  static const std::regex parts(R"(HOUR = (\d+)\s+MIN = (\d+)\s+SEC = (\d+)\s+MSEC = (\d+))");
  std::smatch m;
  if (std::regex_search(dialogue, m, seconds)) return std::stod(m[1]);
  if (std::regex_search(dialogue, m, parts))
    return 3600.0 * std::stod(m[1]) + 60.0 * std::stod(m[2]) + std::stod(m[3]) + std::stod(m[4]) / 1000;
  return NAN;
}

double MaxDifference(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || a.size() != b.size()) return NAN;
  double d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

std::vector<double> ReadNumbers(const fs::path& p) {
  std::ifstream in(p);
  std::vector<double> x;
  for (double v; in >> v;) x.push_back(v);
  return x;
}

// ---- one game -----------------------------------------------------------------------

struct Row {
  std::string Name;
  bool Voting = false;
  int Players = 0;
  int MaxWeight = 0;
  // nucleolus
  int Status = -1;
  bool TimedOut = false;
  double Solve = NAN, Certify = NAN, Wall = NAN;
  int Lps = -1;
  std::string Certified = "-";
  long RssKb = 0;
  std::vector<double> Payoffs;
  double PublishedDiff = NAN;
  // dunmerel or karvos
  std::string Other = "-";
  double OtherWall = NAN;
  double OtherOwn = NAN;  // the time it prints for its own solve
  long OtherRssKb = 0;
  bool OtherTimedOut = false;
  double OtherDiff = NAN;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? NAN : v[v.size() / 2];
}

void RunNucleolus(const Settings& s, Row& row, const fs::path& game, bool binary, const fs::path& scratch) {
  std::vector<std::string> argv{(s.Programs / "nucleolus").string(), "--json"};
  if (row.Voting) {
    argv.push_back("--voting");
  } else {
    argv.insert(argv.end(), {"--general", "--order", binary ? "binary" : "lex"});
  }
  argv.push_back(game.string());
  std::vector<double> solve, certify, wall;
  for (int r = 0; r < s.Repeat; ++r) {
    const Run run = RunProgram(argv, "", s.Timeout, scratch);
    row.Status = run.Status;
    row.TimedOut = run.TimedOut;
    row.RssKb = std::max(row.RssKb, run.MaxRssKb);
    wall.push_back(run.Wall);
    if (run.TimedOut) break;
    const std::string& out = run.Out;
    const std::size_t open = out.find('{');
    if (open == std::string::npos) {
      std::fprintf(stderr, "%s: no JSON from nucleolus (status %d): %s\n", row.Name.c_str(), run.Status,
                   run.Err.substr(0, 300).c_str());
      break;
    }
    const nlohmann::json j = nlohmann::json::parse(out.substr(open), nullptr, false);
    if (j.is_discarded()) break;
    if (j.contains("seconds")) solve.push_back(j["seconds"].get<double>());
    if (j.contains("certify_seconds")) certify.push_back(j["certify_seconds"].get<double>());
    if (j.contains("lps")) row.Lps = j["lps"].get<int>();
    if (j.contains("certified")) row.Certified = j["certified"].get<bool>() ? "yes" : "NO";
    if (j.contains("nucleolus")) row.Payoffs = j["nucleolus"].get<std::vector<double>>();
  }
  row.Solve = Median(solve);
  row.Certify = Median(certify);
  row.Wall = Median(wall);
}

void RunOther(const Settings& s, Row& row, const std::string& program, const std::string& dialogue,
              const fs::path& scratch) {
  row.Other = program;
  const Run run = RunProgram({(s.Programs / program).string()}, dialogue, s.Timeout, scratch);
  row.OtherWall = run.Wall;
  row.OtherRssKb = run.MaxRssKb;
  row.OtherTimedOut = run.TimedOut;
  row.OtherDiff = MaxDifference(row.Payoffs, PayoffsOf(run.Out));
  row.OtherOwn = OwnSeconds(run.Out);
}

std::vector<Row> RunAll(const Settings& s, const fs::path& dir) {
  std::vector<Row> rows;
  const fs::path scratch = dir / "run";
  fs::create_directories(scratch);
  auto report = [](const Row& r) {
    std::fprintf(stderr, "  %-16s nucleolus %.3f s%s%s\n", r.Name.c_str(), r.Wall,
                 r.Other == "-" ? "" : (", " + r.Other).c_str(),
                 r.Other == "-" ? "" : (" " + std::to_string(r.OtherWall) + " s").c_str());
  };
  if (s.General) {
    for (int n : s.Sizes) {
      for (int type : s.Types) {
        for (int instance = 1; instance <= s.Instances; ++instance) {
          Row row;
          row.Players = n;
          const std::optional<std::uint32_t> published =
              nucleolus_bench::PublishedSeed(s.Data.string(), type, n, instance);
          const std::uint32_t seed = published.value_or(1000u * n + 100u * type + instance);
          row.Name = "t" + std::to_string(type) + "n" + std::to_string(n) + "j" + std::to_string(instance);
          const std::vector<double> v = GeneralGame(type, n, seed);
          // dunmerel reads n <= 20 in its order; larger games go in bit order.
          const bool binary = n > 20;
          const fs::path file = dir / (row.Name + ".txt");
          WriteGeneral(file, v, n, binary);
          RunNucleolus(s, row, file, binary, scratch);
          if (published) {
            const fs::path expected = s.Data / "expected" / (row.Name + ".txt");
            if (fs::exists(expected) && type != 3) row.PublishedDiff = MaxDifference(row.Payoffs, ReadNumbers(expected));
          }
          if (s.Others && (n <= 16 || (n <= 20 && s.Dunmerel20)))
            RunOther(s, row, "dunmerel", "N\n" + file.string() + "\n\n", scratch);
          if (!s.Keep) fs::remove(file);
          report(row);
          rows.push_back(row);
        }
      }
    }
  }
  if (s.Voting) {
    for (int n : s.VotingSizes) {
      for (int w : s.MaxWeights) {
        for (int instance = 1; instance <= s.Instances; ++instance) {
          Row row;
          row.Voting = true;
          row.Players = n;
          row.MaxWeight = w;
          row.Name = "v" + std::to_string(n) + "w" + std::to_string(w) + "j" + std::to_string(instance);
          const auto g = RandomVotingGame(n, w, 7919u * n + w + 104729u * instance);
          const fs::path file = dir / (row.Name + ".txt");
          {
            std::ofstream out(file);
            out << g.Quota << "\n";
            for (long long x : g.Weights) out << x << "\n";
          }
          RunNucleolus(s, row, file, false, scratch);
          if (s.Others && n <= 30) RunOther(s, row, "karvos", file.string() + "\n\n", scratch);
          if (!s.Keep) fs::remove(file);
          report(row);
          rows.push_back(row);
        }
      }
    }
  }
  return rows;
}

// ---- the table ----------------------------------------------------------------------

std::string Seconds(double t, bool timedOut) {
  if (timedOut) return "timeout";
  if (std::isnan(t)) return "-";
  char b[32];
  std::snprintf(b, sizeof b, t < 10 ? "%.3f" : "%.1f", t);
  return b;
}

std::string Number(double v, const char* format) {
  if (std::isnan(v)) return "-";
  char b[32];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

void PrintTable(const std::vector<Row>& rows) {
  std::printf("%-14s %4s %8s %8s %8s %4s %8s %5s %6s | %-8s %8s %8s %8s %7s %7s %8s\n", "game", "n",
              "solve s", "cert s", "wall s", "lps", "RSS MB", "cert", "status", "other", "wall s", "own s",
              "RSS MB", "wall x", "solve x", "max|dx|");
  for (const Row& r : rows) {
    std::string other = r.Other;
    const bool ran = r.Other != "-" && !r.OtherTimedOut;
    std::printf("%-14s %4d %8s %8s %8s %4s %8.0f %5s %6d | %-8s %8s %8s %8s %7s %7s %8s", r.Name.c_str(), r.Players,
                Seconds(r.Solve, r.TimedOut).c_str(), Seconds(r.Certify, false).c_str(),
                Seconds(r.Wall, r.TimedOut).c_str(), r.Lps < 0 ? "-" : std::to_string(r.Lps).c_str(),
                r.RssKb / 1024.0, r.Certified.c_str(), r.Status, other.c_str(),
                Seconds(r.OtherWall, r.OtherTimedOut).c_str(), Seconds(r.OtherOwn, false).c_str(),
                r.Other == "-" ? "-" : Number(r.OtherRssKb / 1024.0, "%.0f").c_str(),
                ran ? Number(r.OtherWall / r.Wall, "%.1f").c_str() : "-",
                ran ? Number(r.OtherOwn / r.Solve, "%.0f").c_str() : "-",
                Number(r.OtherDiff, "%.1e").c_str());
    if (!std::isnan(r.PublishedDiff)) std::printf("  published |dx| %.1e", r.PublishedDiff);
    std::printf("\n");
  }
}

// Each target over the games it concerns; "-" where none was run.
void PrintTargets(const std::vector<Row>& rows) {
  struct Target {
    const char* Text;
    std::function<bool(const Row&)> Applies;
    std::function<bool(const Row&)> Met;
  };
  auto general = [](int n) { return [n](const Row& r) { return !r.Voting && r.Players == n; }; };
  auto voting = [](int n, int w) { return [n, w](const Row& r) { return r.Voting && r.Players == n && r.MaxWeight == w; }; };
  const Target targets[] = {
      {"20-player general game solved in <= 0.1 s", general(20), [](const Row& r) { return r.Solve <= 0.1; }},
      {"20-player general game >= 100x faster than dunmerel (wall)",
       [](const Row& r) { return !r.Voting && r.Players == 20 && r.Other == "dunmerel"; },
       [](const Row& r) { return !r.OtherTimedOut && r.OtherWall >= 100 * r.Wall; }},
      {"22-player general game solved in <= 1 s", general(22), [](const Row& r) { return r.Solve <= 1; }},
      {"26-player general game solved in <= 60 s", general(26), [](const Row& r) { return r.Solve <= 60; }},
      {"26-player general game within 4 GB (peak RSS)", general(26),
       [](const Row& r) { return r.RssKb <= 4L * 1024 * 1024; }},
      {"100-player voting game, weights <= 1000, solved in <= 5 s", voting(100, 1000),
       [](const Row& r) { return r.Solve <= 5; }},
      {"30-player voting game >= 10x faster than karvos (wall)",
       [](const Row& r) { return r.Voting && r.Players == 30 && r.Other == "karvos"; },
       [](const Row& r) { return !r.OtherTimedOut && r.OtherWall >= 10 * r.Wall; }},
      {"20-player general game: certification <= 2x solve", general(20),
       [](const Row& r) { return r.Certify <= 2 * r.Solve; }},
      {"50-player voting game, weights <= 1000, certified in <= 10 s", voting(50, 1000),
       [](const Row& r) { return r.Certified == "yes" && r.Certify <= 10; }},
      {"100-player voting games certified", [](const Row& r) { return r.Voting && r.Players == 100; },
       [](const Row& r) { return r.Certified == "yes"; }},
      {"200-player voting games certified", [](const Row& r) { return r.Voting && r.Players == 200; },
       [](const Row& r) { return r.Certified == "yes"; }},
  };
  std::printf("\n%-62s %s\n", "target", "met / games");
  for (const Target& t : targets) {
    int applies = 0, met = 0;
    for (const Row& r : rows) {
      if (!t.Applies(r)) continue;
      ++applies;
      met += t.Met(r) ? 1 : 0;
    }
    if (applies == 0)
      std::printf("%-62s -\n", t.Text);
    else
      std::printf("%-62s %d / %d%s\n", t.Text, met, applies, met == applies ? "" : "  SHORT");
  }
}

std::vector<int> List(const char* text) {
  std::vector<int> v;
  std::stringstream s(text);
  for (std::string item; std::getline(s, item, ',');) v.push_back(std::stoi(item));
  return v;
}

void Usage() {
  std::fprintf(stderr,
               "usage: nucleolus_bench [--programs DIR] [--sizes 16,20,...] [--types 1,2,3,4]\n"
               "         [--voting-sizes 30,50,...] [--weights 100,1000] [--instances K]\n"
               "         [--general-only | --voting-only] [--dunmerel-20] [--no-others]\n"
               "         [--repeat R] [--timeout S] [--keep DIR]\n");
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  s.Programs = fs::canonical("/proc/self/exe").parent_path();
  for (int a = 1; a < argc; ++a) {
    const std::string o = argv[a];
    const bool hasValue = a + 1 < argc;
    if (o == "--programs" && hasValue) s.Programs = argv[++a];
    else if (o == "--data" && hasValue) s.Data = argv[++a];
    else if (o == "--sizes" && hasValue) s.Sizes = List(argv[++a]);
    else if (o == "--types" && hasValue) s.Types = List(argv[++a]);
    else if (o == "--voting-sizes" && hasValue) s.VotingSizes = List(argv[++a]);
    else if (o == "--weights" && hasValue) s.MaxWeights = List(argv[++a]);
    else if (o == "--instances" && hasValue) s.Instances = std::stoi(argv[++a]);
    else if (o == "--repeat" && hasValue) s.Repeat = std::max(1, std::stoi(argv[++a]));
    else if (o == "--timeout" && hasValue) s.Timeout = std::stod(argv[++a]);
    else if (o == "--keep" && hasValue) s.Keep = argv[++a];
    else if (o == "--dunmerel-20") s.Dunmerel20 = true;
    else if (o == "--no-others") s.Others = false;
    else if (o == "--general-only") s.Voting = false;
    else if (o == "--voting-only") s.General = false;
    else {
      Usage();
      return 2;
    }
  }
  for (const char* p : {"nucleolus", "dunmerel", "karvos"}) {
    if (!fs::exists(s.Programs / p)) {
      std::fprintf(stderr, "nucleolus_bench: %s not found in %s (--programs DIR)\n", p, s.Programs.c_str());
      return 1;
    }
  }
  const fs::path dir = s.Keep ? *s.Keep : fs::temp_directory_path() / ("nucleolus_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  const char* threads = std::getenv("OMP_NUM_THREADS");
  std::fprintf(stderr, "games in %s; OMP_NUM_THREADS %s; hardware threads %u\n", dir.c_str(),
               threads ? threads : "unset", std::thread::hardware_concurrency());
  const std::vector<Row> rows = RunAll(s, dir);
  PrintTable(rows);
  PrintTargets(rows);
  fs::remove_all(dir / "run");
  if (!s.Keep) fs::remove_all(dir);
  return 0;
}
