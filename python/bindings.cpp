// The Python module's C++ side: the public API as _nucleolus, which nucleolus/__init__.py
// dresses in Python types. Solves release the GIL and stop on Ctrl-C.
#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <stdexcept>
#include <optional>
#include <nucleolus/nucleolus.hpp>

namespace py = pybind11;
namespace api = nucleolus::api;

namespace {

// How often a solve looks for Ctrl-C: well under the second a user waits.
constexpr std::chrono::milliseconds kSignalPoll{50};

// The names match exactly, case included; anything else becomes a Python ValueError that quotes
// the word given.
api::Order ParseOrder(const std::string& order) {
  if (order == "binary") return api::Order::Binary;
  if (order == "lex") return api::Order::Lex;
  if (order == "size") return api::Order::Size;
  throw py::value_error("order must be \"binary\", \"lex\" or \"size\", not \"" + order + "\"");
}

template <class T, int Flags>
std::span<const T> Span(const py::array_t<T, Flags>& values) {
  if (values.ndim() != 1) throw py::value_error("the values must be a one-dimensional array");
  return {values.data(), static_cast<std::size_t>(values.size())};
}

// A pending Python exception, carried from the solving thread's check to the caller.
struct PendingError {
  // Owned references from PyErr_Fetch until PyErr_Restore takes them back; a null Type means that
  // no Python exception was caught.
  PyObject* Type = nullptr;
  PyObject* Value = nullptr;
  PyObject* Traceback = nullptr;
};

api::Concept ParseConcept(const std::string& name) {
  if (const std::optional<api::Concept> found = api::ConceptByName(name)) return *found;
  throw py::value_error("unknown concept \"" + name + "\"");
}

api::Solution SolveReleased(const api::Game& game, const std::string& conceptName, bool certify,
                            const std::vector<std::vector<int>>& partition,
                            const std::vector<std::pair<int, int>>& edges,
                            const std::vector<std::string>& point) {
  api::Options options;
  options.Computed = ParseConcept(conceptName);
  options.Certify = certify;
  options.Partition = partition;
  options.Edges = edges;
  options.Point = point;
  PendingError pending;
  auto last = std::chrono::steady_clock::now();
  // Signal handlers run in the main thread only; elsewhere PyErr_CheckSignals is a no-op.
  // A yes stays a yes: the handler has run, and a step that stops on it may hand over to
  // one that asks again.
  bool seen = false;
  options.Cancelled = [&] {
    if (seen) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - last < kSignalPoll) return false;
    last = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return false;
    PyErr_Fetch(&pending.Type, &pending.Value, &pending.Traceback);
    seen = true;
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

py::list ExactValues(const api::Game& game, const std::string& order) {
  const std::vector<std::string> texts = api::ExactValues(game, ParseOrder(order));
  const py::object fraction = py::module_::import("fractions").attr("Fraction");
  py::list values;
  for (const std::string& t : texts) values.append(fraction(t));
  return values;
}

// The toolbox: families, properties and the core, as plain tuples for nucleolus/toolbox.py.
void BindToolbox(py::module_& m) {
  namespace f = api::families;
  using Texts = std::vector<std::string>;
  m.def("family_bankruptcy", [](const std::string& e, const Texts& d) { return f::Bankruptcy(e, d); });
  m.def("family_airport", [](const Texts& c, bool cost) { return f::Airport(c, cost); });
  m.def("family_glove", [](int n, const std::vector<int>& l, const std::vector<int>& r) { return f::Glove(n, l, r); });
  m.def("family_unanimity", [](int n, const std::vector<int>& t) { return f::Unanimity(n, t); });
  m.def("family_apex", &f::Apex);
  m.def("family_symmetric", [](const Texts& v) { return f::Symmetric(v); });
  m.def("family_assignment", [](int b, int s, const Texts& a) { return f::Assignment(b, s, a); });
  m.def("family_mst", [](int n, const Texts& c, bool cost) { return f::MinimumSpanningTree(n, c, cost); });
  m.def("family_bird", [](int n, const Texts& c) { return f::BirdAllocation(n, c); });
  m.def("family_majority", [](const Texts& seats, const std::string& share) { return f::Majority(seats, share); });
  m.def("properties", [](const api::Game& game) {
    std::vector<api::Property> found;
    {
      py::gil_scoped_release release;
      found = api::Properties(game);
    }
    py::list result;
    for (const api::Property& p : found) result.append(py::make_tuple(p.Name, p.Holds, p.Witness, p.Detail, p.Players));
    return result;
  });
  m.def("in_core", [](const api::Game& game, const Texts& x) {
    const api::CoreMembership c = api::InCore(game, x);
    return py::make_tuple(c.InCore, c.Efficient, c.Sum, c.MostViolated, c.Excess);
  });
  m.def("core_vertices", [](const api::Game& game) {
    py::gil_scoped_release release;
    return api::CoreVertices(game);
  });
  m.def("least_core_set", [](const api::Game& game) {
    api::LeastCoreSet set;
    {
      py::gil_scoped_release release;
      set = api::LeastCore(game);
    }
    return py::make_tuple(set.Epsilon, set.Vertices);
  });
}

}  // namespace

PYBIND11_MODULE(_nucleolus, m) {
  m.doc() = "The nucleolus library's C++ side; use the nucleolus package.";
  m.attr("__version__") = NUCLEOLUS_VERSION;

  // A game it cannot use is the caller's error: ValueError, with the program's message.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const api::GameError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const api::Error& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    } catch (const std::bad_alloc&) {  // GMP's and the parallel passes' too: the solve ended cleanly
      PyErr_SetString(PyExc_MemoryError, "out of memory");
    } catch (const std::length_error& e) {  // a container past its largest size
      PyErr_SetString(PyExc_MemoryError, (std::string("out of memory (") + e.what() + ")").c_str());
    }
  });

  py::class_<api::Game>(m, "Game")
      .def_property_readonly("players", &api::Game::Players)
      .def_property_readonly("is_voting", &api::Game::IsVoting)
      .def("values", &ExactValues, py::arg("order") = "binary",
           "v(S) of every nonempty coalition as Fractions, in order \"binary\", \"lex\" or \"size\".")
      .def_property_readonly("description", &api::Game::Description)
      .def("same", [](const api::Game& a, const api::Game& b) { return a == b; }, py::arg("other"));

  m.def(
      "general_doubles",
      [](const py::array_t<double, py::array::c_style | py::array::forcecast>& values,
         const std::string& order) {
        const std::span<const double> read = Span(values);
        const api::Order in = ParseOrder(order);
        py::gil_scoped_release release;
        return api::Game::FromValues(read, in);
      },
      py::arg("values"), py::arg("order"));
  // An int64 array is read in place too: no float copy, and integers past 2^53 stay exact.
  m.def(
      "general_integers",
      [](const py::array_t<std::int64_t, py::array::c_style>& values, const std::string& order) {
        const std::span<const std::int64_t> read = Span(values);
        const api::Order in = ParseOrder(order);
        py::gil_scoped_release release;
        return api::Game::FromValues(read, in);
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
        return api::Game::FromVotingRule(quota, Span(weights));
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
      .def_readonly("method", &api::Solution::Method)
      .def_readonly("counts", &api::Solution::Counts)
      .def_readonly("count_total", &api::Solution::CountTotal)
      .def_readonly("surplus_checked", &api::Solution::SurplusChecked)
      .def_readonly("in_set", &api::Solution::InSet)
      .def_readonly("surplus_difference", &api::Solution::SurplusDifference)
      .def_readonly("surplus_i", &api::Solution::SurplusI)
      .def_readonly("surplus_j", &api::Solution::SurplusJ)
      .def_readonly("not_in_set_because", &api::Solution::NotInSetBecause);

  m.def("concepts", [] { return api::ConceptNames(); });
  m.def("solve", &SolveReleased, py::arg("game"), py::arg("concept"), py::arg("certify"),
        py::arg("partition") = std::vector<std::vector<int>>{},
        py::arg("edges") = std::vector<std::pair<int, int>>{},
        py::arg("point") = std::vector<std::string>{});
  BindToolbox(m);
  // The OpenMP team of the calling thread's later solves, so that a pool of processes
  // (nucleolus.solve_many) does not oversubscribe the machine.
  m.def("set_threads", [](int threads) { omp_set_num_threads(std::max(1, threads)); }, py::arg("threads"));
  m.def("threads", [] { return omp_get_max_threads(); });
}
