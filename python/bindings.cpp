// The Python module's C++ side: the public API as _nucleolus, which nucleolus/__init__.py
// dresses in Python types. Solves release the GIL and stop on Ctrl-C.
#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <nucleolus/nucleolus.hpp>

namespace py = pybind11;
namespace api = nucleolus::api;

namespace {

// How often a solve looks for Ctrl-C: well under the second a user waits.
constexpr std::chrono::milliseconds kSignalPoll{50};

api::Order ParseOrder(const std::string& order) {
  if (order == "binary") return api::Order::Binary;
  if (order == "lex") return api::Order::Lex;
  if (order == "size") return api::Order::Size;
  throw py::value_error("order must be \"binary\", \"lex\" or \"size\", not \"" + order + "\"");
}

std::span<const double> Doubles(const py::array_t<double, py::array::c_style>& values) {
  if (values.ndim() != 1) throw py::value_error("the values must be a one-dimensional array");
  return {values.data(), static_cast<std::size_t>(values.size())};
}

// A pending Python exception, carried from the solving thread's check to the caller.
struct PendingError {
  PyObject* Type = nullptr;
  PyObject* Value = nullptr;
  PyObject* Traceback = nullptr;
};

api::Concept ParseConcept(const std::string& name) {
  if (const std::optional<api::Concept> found = api::ConceptByName(name)) return *found;
  throw py::value_error("unknown concept \"" + name + "\"");
}

api::Solution SolveReleased(const api::Game& game, const std::string& conceptName, bool certify) {
  api::Options options;
  options.Computed = ParseConcept(conceptName);
  options.Certify = certify;
  PendingError pending;
  auto last = std::chrono::steady_clock::now();
  // Signal handlers run in the main thread only; elsewhere PyErr_CheckSignals is a no-op.
  options.Cancelled = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - last < kSignalPoll) return false;
    last = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return false;
    PyErr_Fetch(&pending.Type, &pending.Value, &pending.Traceback);
    return true;
  };
  bool cancelled = false;
  api::Solution solution;
  {
    py::gil_scoped_release release;
    try {
      solution = api::Solve(game, options);
    } catch (const api::Cancelled&) {
      cancelled = true;
    }
  }
  if (cancelled) {
    if (pending.Type == nullptr) throw std::runtime_error("the solve was cancelled");
    PyErr_Restore(pending.Type, pending.Value, pending.Traceback);
    throw py::error_already_set();
  }
  return solution;
}

}  // namespace

PYBIND11_MODULE(_nucleolus, m) {
  m.doc() = "The nucleolus library's C++ side; use the nucleolus package.";

  // A game it cannot use is the caller's error: ValueError, with the program's message.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const api::GameError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const api::Error& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    }
  });

  py::class_<api::Game>(m, "Game")
      .def_property_readonly("players", &api::Game::Players)
      .def_property_readonly("is_voting", &api::Game::IsVoting);

  m.def(
      "general_doubles",
      [](const py::array_t<double, py::array::c_style | py::array::forcecast>& values,
         const std::string& order) {
        return api::Game::FromValues(Doubles(values), ParseOrder(order));
      },
      py::arg("values"), py::arg("order"));
  m.def(
      "general_exact",
      [](const std::vector<std::string>& values, const std::string& order) {
        return api::Game::FromValues(std::span<const std::string>(values), ParseOrder(order));
      },
      py::arg("values"), py::arg("order"));
  m.def(
      "voting_doubles",
      [](double quota, const py::array_t<double, py::array::c_style | py::array::forcecast>& weights) {
        return api::Game::FromVotingRule(quota, Doubles(weights));
      },
      py::arg("quota"), py::arg("weights"));
  m.def(
      "voting_exact",
      [](const std::string& quota, const std::vector<std::string>& weights) {
        return api::Game::FromVotingRule(quota, std::span<const std::string>(weights));
      },
      py::arg("quota"), py::arg("weights"));
  m.def(
      "read_file",
      [](const std::string& path, bool voting, const std::optional<std::string>& order,
         const std::string& format) {
        api::FileOptions options;
        options.Voting = voting;
        if (order) options.Values = ParseOrder(*order);
        if (format == "text") options.Written = api::Format::Text;
        else if (format == "json") options.Written = api::Format::Json;
        else if (format == "npy") options.Written = api::Format::Npy;
        else if (format != "auto")
          throw py::value_error("format must be \"auto\", \"text\", \"json\" or \"npy\", not \"" + format + "\"");
        py::gil_scoped_release release;
        return api::Game::FromFile(path, options);
      },
      py::arg("path"), py::arg("voting"), py::arg("order"), py::arg("format"));

  py::class_<api::Solution>(m, "Solution")
      .def_property_readonly("concept", [](const api::Solution& s) { return api::ConceptName(s.Computed); })
      .def_readonly("payoffs", &api::Solution::Payoffs)
      .def_readonly("fractions", &api::Solution::Fractions)
      .def_readonly("levels", &api::Solution::Levels)
      .def_readonly("level_fractions", &api::Solution::LevelFractions)
      .def_readonly("checked", &api::Solution::Checked)
      .def_readonly("certified", &api::Solution::Certified)
      .def_readonly("reason", &api::Solution::Reason)
      .def_readonly("lps", &api::Solution::Lps)
      .def_readonly("rounds", &api::Solution::Rounds)
      .def_readonly("generated_rows", &api::Solution::GeneratedRows)
      .def_readonly("simplex_iterations", &api::Solution::SimplexIterations)
      .def_readonly("oracle_cut_short", &api::Solution::OracleCutShort)
      .def_readonly("seconds", &api::Solution::Seconds)
      .def_readonly("lp_seconds", &api::Solution::LpSeconds)
      .def_readonly("oracle_seconds", &api::Solution::OracleSeconds)
      .def_readonly("certify_seconds", &api::Solution::CertifySeconds)
      .def_readonly("epsilon_known", &api::Solution::EpsilonKnown)
      .def_readonly("epsilon", &api::Solution::Epsilon)
      .def_readonly("epsilon_fraction", &api::Solution::EpsilonFraction)
      .def_readonly("core_empty", &api::Solution::CoreEmpty)
      .def_readonly("swings", &api::Solution::Swings)
      .def_readonly("normalised_banzhaf", &api::Solution::NormalisedBanzhaf)
      .def_readonly("normalised_banzhaf_fractions", &api::Solution::NormalisedBanzhafFractions)
      .def_readonly("method", &api::Solution::Method);

  m.def("concepts", [] {
    std::vector<std::string> names;
    for (int k = 0; k <= static_cast<int>(api::Concept::Banzhaf); ++k)
      names.push_back(api::ConceptName(static_cast<api::Concept>(k)));
    return names;
  });
  m.def("solve", &SolveReleased, py::arg("game"), py::arg("concept"), py::arg("certify"));
  // The OpenMP team of the calling thread's later solves, so that a pool of processes
  // (nucleolus.solve_many) does not oversubscribe the machine.
  m.def("set_threads", [](int threads) { omp_set_num_threads(std::max(1, threads)); }, py::arg("threads"));
  m.def("threads", [] { return omp_get_max_threads(); });
}
