#include "toolbox_output.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "game_file.hpp"

extern char** environ;

namespace nucleolus {
namespace {

// The Python module draws the pictures; NUCLEOLUS_PYTHON names the interpreter.
constexpr const char* kDefaultPython = "python3";
constexpr const char* kPlotEntry = "import sys; from nucleolus._plotting import _main; sys.exit(_main(sys.argv[1:]))";

nlohmann::ordered_json Exact(const std::string& x) {
  long integer = 0;
  const char* end = x.data() + x.size();
  const std::from_chars_result r = std::from_chars(x.data(), end, integer);
  if (r.ec == std::errc() && r.ptr == end) return integer;
  return x;
}

nlohmann::ordered_json ExactPoint(const api::ExactPoint& p) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const std::string& x : p) a.push_back(Exact(x));
  return a;
}

std::string Dump(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Players(const std::vector<int>& players) {
  std::string text;
  for (int i : players) {
    if (!text.empty()) text += ' ';
    text += std::to_string(i);
  }
  return text.empty() ? "none" : text;
}

std::string Coalition(const api::Members& players) {
  std::string text = "{";
  for (int i : players) {
    if (text.size() > 1) text += ',';
    text += std::to_string(i);
  }
  text += '}';
  return text;
}

int WriteProperties(const ProgramOptions& options, const api::Game& game, const std::string& file,
                    std::ostream& out) {
  const std::vector<api::Property> found = api::Properties(game);
  if (options.Json) {
    nlohmann::ordered_json j;
    j["file"] = file;
    j["players"] = game.Players();
    nlohmann::ordered_json& all = j["properties"];
    for (const api::Property& p : found) {
      nlohmann::ordered_json& one = all[p.Name];
      one["holds"] = p.Holds;
      if (p.Name == "veto-players" || p.Name == "dummies") one["players"] = p.Players;
      if (!p.Witness.empty()) one["witness"] = p.Witness;
      if (!p.Detail.empty()) one["detail"] = p.Detail;
    }
    out << Dump(j) << '\n';
    return kExitSolved;
  }
  for (const api::Property& p : found) {
    out << p.Name << ": ";
    if (p.Name == "veto-players" || p.Name == "dummies") {
      out << Players(p.Players) << '\n';
    } else {
      out << (p.Holds ? "yes" : "no") << (p.Detail.empty() ? "" : (p.Holds ? " (" : ": ") + p.Detail + (p.Holds ? ")" : ""));
      // The balanced collection's coalitions, which the detail does not name.
      if (p.Name == "balanced" && !p.Holds) {
        out << "; largest excess at";
        for (const api::Members& s : p.Witness) out << ' ' << Coalition(s);
      }
      out << '\n';
    }
  }
  return kExitSolved;
}

int WriteCoreVertices(const ProgramOptions& options, const api::Game& game, const std::string& file,
                      std::ostream& out) {
  const std::vector<api::ExactPoint> vertices = api::CoreVertices(game);
  std::string epsilon;
  if (vertices.empty()) epsilon = api::LeastCore(game).Epsilon;
  if (options.Json) {
    nlohmann::ordered_json j;
    j["file"] = file;
    j["kind"] = game.IsVoting() ? "voting" : "general";
    j["players"] = game.Players();
    j["concept"] = "core-vertices";
    j["core_empty"] = vertices.empty();
    if (vertices.empty()) j["least_core_epsilon"] = Exact(epsilon);
    j["vertices"] = nlohmann::ordered_json::array();
    for (const api::ExactPoint& v : vertices) j["vertices"].push_back(ExactPoint(v));
    out << Dump(j) << '\n';
    return kExitSolved;
  }
  out << "concept: core-vertices\n";
  if (vertices.empty()) {
    out << "core: empty (least core value " << epsilon << ")\n";
    return kExitSolved;
  }
  out << "vertices: " << vertices.size() << '\n';
  for (const api::ExactPoint& v : vertices) {
    out << '(';
    for (std::size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << v[i];
    out << ")\n";
  }
  return kExitSolved;
}

// python3 -c <the module's entry> OUT W H v..., the exact values in binary order.
int WritePlot(const ProgramOptions& options, const api::Game& game, std::ostream& err) {
  if (game.Players() != 3 && game.Players() != 4) {
    throw api::GameError("--plot draws games of 3 or 4 players, not " + std::to_string(game.Players()));
  }
  const char* python = std::getenv("NUCLEOLUS_PYTHON");
  std::vector<std::string> args = {python && *python ? python : kDefaultPython, "-c", kPlotEntry, options.Plot, std::to_string(options.PlotWidth),
                                   std::to_string(options.PlotHeight)};
  for (const std::string& v : api::ExactValues(game)) args.push_back(v);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  int status = 0;
  if (spawned == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    err << "nucleolus: --plot " << common::EscapeForMessage(options.Plot)
        << ": the picture was not written; it needs " << args[0]
        << " with the nucleolus Python module on its path and matplotlib (Debian: python3-matplotlib)"
        << (spawned != 0 ? std::string(" (") + std::strerror(spawned) + ")" : std::string()) << '\n';
    return kExitWriteFailed;
  }
  return kExitSolved;
}

}  // namespace

bool WantsToolbox(const ProgramOptions& options) {
  return options.Properties || options.CoreVertices || !options.Plot.empty();
}

int RunToolbox(const ProgramOptions& options, const api::Game& game, const std::string& file,
               std::ostream& out, std::ostream& err) {
  if (!options.Plot.empty()) return WritePlot(options, game, err);
  if (options.Properties) return WriteProperties(options, game, file, out);
  return WriteCoreVertices(options, game, file, out);
}

}  // namespace nucleolus
