// Reading a general game as text against .npy: the reader alone in this process, and the
// whole program's run on the same game (wall time against the solve and certification
// seconds it reports). See README.md.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "npy_file.hpp"
#include "published_games.hpp"
#include "reading/game_reader.hpp"

namespace fs = std::filesystem;
using nucleolus_bench::WriteNpy;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void WriteText(const fs::path& p, const std::vector<double>& v) {
  std::ofstream out(p, std::ios::binary);
  std::string buffer;
  for (std::size_t s = 1; s < v.size(); ++s) {
    char text[24];
    buffer.append(text, std::to_chars(text, text + sizeof text, static_cast<long long>(v[s])).ptr);
    buffer += '\n';
    if (buffer.size() > (1 << 20)) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  }
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

struct Run {
  double Wall = 0, Solve = 0, Certify = 0;
  long MaxRssKb = 0;
  bool Ok = false;
};

Run RunProgram(const std::string& binary, const fs::path& game, const fs::path& scratch) {
  const fs::path out = scratch / "out.json";
  Run run;
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
    execl(binary.c_str(), binary.c_str(), "--json", "--order", "binary", game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.Wall = Since(start);
  run.MaxRssKb = usage.ru_maxrss;
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !line.empty()) {
    const nlohmann::json j = nlohmann::json::parse(line);
    run.Solve = j["seconds"].get<double>();
    run.Certify = j["certify_seconds"].get<double>();
    run.Ok = true;
  }
  return run;
}

double ReadSeconds(const fs::path& game) {
  nucleolus::ReadOptions options;
  options.Order = nucleolus::ValueOrder::Binary;
  const Clock::time_point start = Clock::now();
  const nucleolus::Game g = nucleolus::ReadGameFile(game.string(), options);
  return Since(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {20, 22, 24, 26, 28};
  int repeat = 3;
  std::string binary = (fs::path(argv[0]).parent_path() / "nucleolus").string();
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--sizes" && k + 1 < argc) {
      sizes.clear();
      for (const char* p = argv[++k]; *p;) {
        sizes.push_back(std::atoi(p));
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
      }
    } else if (a == "--repeat" && k + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++k]));
    } else {
      std::fprintf(stderr, "usage: %s [--sizes 20,22,...] [--repeat K]\n", argv[0]);
      return 2;
    }
  }
  const fs::path scratch = fs::temp_directory_path() / ("reading-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  std::printf("%3s %9s %9s | %9s %9s %9s %7s | %8s %8s | %10s %10s\n", "n", "read txt", "read npy", "wall txt",
              "wall npy", "solve+c", "npy/s+c", "txt/s+c", "txt/npy", "RSS txt MB", "RSS npy MB");
  for (int n : sizes) {
    const std::vector<double> v = nucleolus_bench::GeneralGame(1, n, 1000u + static_cast<unsigned>(n));
    const fs::path text = scratch / "game.txt", npy = scratch / "game.npy";
    WriteText(text, v);
    WriteNpy(npy, v);
    // Medians of `repeat` runs, text and .npy taken in turns so that both see the same load.
    std::vector<double> readText, readNpy, wallText, wallNpy, solveCertify;
    long rssText = 0, rssNpy = 0;
    bool ok = true;
    for (int r = 0; r < repeat; ++r) {
      readText.push_back(ReadSeconds(text));
      readNpy.push_back(ReadSeconds(npy));
      const Run t = RunProgram(binary, text, scratch), p = RunProgram(binary, npy, scratch);
      ok = ok && t.Ok && p.Ok;
      wallText.push_back(t.Wall);
      wallNpy.push_back(p.Wall);
      solveCertify.push_back(p.Solve + p.Certify);
      rssText = std::max(rssText, t.MaxRssKb);
      rssNpy = std::max(rssNpy, p.MaxRssKb);
    }
    auto median = [](std::vector<double> x) {
      std::sort(x.begin(), x.end());
      return x[x.size() / 2];
    };
    const double sc = median(solveCertify);
    std::printf("%3d %9.3f %9.3f | %9.3f %9.3f %9.3f %7.2f | %8.2f %8.2f | %10ld %10ld%s\n", n, median(readText),
                median(readNpy), median(wallText), median(wallNpy), sc, median(wallNpy) / sc, median(wallText) / sc,
                median(wallText) / median(wallNpy), rssText / 1024, rssNpy / 1024, ok ? "" : "  (a run failed)");
    std::fflush(stdout);
    fs::remove(text);
    fs::remove(npy);
  }
  fs::remove_all(scratch);
  return 0;
}
