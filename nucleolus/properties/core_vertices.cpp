#include "properties/core_vertices.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace nucleolus::properties {
namespace {

// A vertex and the constraints tight at it, as a bit set over the constraints so far.
struct Vertex {
  std::vector<mpq_class> X;           // x_1..x_n
  std::vector<std::uint64_t> Tight;   // bit k: constraint k holds with equality
};

bool Subset(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  for (std::size_t w = 0; w < a.size(); ++w)
    if (a[w] & ~b[w]) return false;
  return true;
}

int Count(const std::vector<std::uint64_t>& a) {
  int c = 0;
  for (std::uint64_t w : a) c += std::popcount(w);
  return c;
}

void Set(std::vector<std::uint64_t>& a, std::size_t k) { a[k / 64] |= std::uint64_t{1} << (k % 64); }

// The imputation simplex with lower bounds l_i = v({i}) - shift: its n corners (one
// point when v(N) = sum l), each tight at the singletons but its own.
std::vector<Vertex> Simplex(const ExactTable& table, const mpq_class& shift, std::size_t words) {
  const int n = table.Players;
  std::vector<mpq_class> low(static_cast<std::size_t>(n));
  mpq_class rest = table.Value(table.Grand());
  for (int i = 0; i < n; ++i) {
    low[static_cast<std::size_t>(i)] = table.Value(std::uint64_t{1} << i) - shift;
    rest -= low[static_cast<std::size_t>(i)];
  }
  std::vector<Vertex> vertices;
  if (sgn(rest) < 0) return vertices;
  for (int corner = 0; corner < n; ++corner) {
    Vertex v{low, std::vector<std::uint64_t>(words, 0)};
    v.X[static_cast<std::size_t>(corner)] += rest;
    for (int i = 0; i < n; ++i)
      if (i != corner || sgn(rest) == 0) Set(v.Tight, static_cast<std::size_t>(i));
    vertices.push_back(std::move(v));
    if (sgn(rest) == 0) break;
  }
  return vertices;
}

// u and w span an edge when no third vertex is tight wherever both are.
bool Adjacent(const std::vector<Vertex>& vertices, std::size_t u, std::size_t w,
              const std::vector<std::uint64_t>& common, int needed) {
  if (Count(common) < needed) return false;
  for (std::size_t z = 0; z < vertices.size(); ++z)
    if (z != u && z != w && Subset(common, vertices[z].Tight)) return false;
  return true;
}

}  // namespace

std::vector<std::vector<mpq_class>> CoreVertices(const ExactTable& table, const mpq_class& shift) {
  const int n = table.Players;
  if (n > kCoreVertexPlayers) {
    throw std::invalid_argument("the core's vertices are enumerated for at most " +
                                std::to_string(kCoreVertexPlayers) + " players (this game has " +
                                std::to_string(n) + ")");
  }
  std::vector<std::vector<mpq_class>> result;
  if (n == 1) {
    result.push_back({table.Value(1)});
    return result;
  }
  // Constraint k < n is the singleton {k + 1}; then the other proper coalitions.
  std::vector<std::uint64_t> masks;
  for (int i = 0; i < n; ++i) masks.push_back(std::uint64_t{1} << i);
  for (std::uint64_t s = 1; s < table.Grand(); ++s)
    if (std::popcount(s) > 1) masks.push_back(s);
  const std::size_t words = (masks.size() + 63) / 64;
  const int needed = n - 2;  // an edge of the (n - 1)-dimensional simplex's faces
  std::vector<Vertex> vertices = Simplex(table, shift, words);
  for (std::size_t k = static_cast<std::size_t>(n); k < masks.size() && !vertices.empty(); ++k) {
    const mpq_class rhs = table.Value(masks[k]) - shift;
    std::vector<mpq_class> slack(vertices.size());
    bool cut = false;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
      slack[v] = -rhs;
      for (std::uint64_t m = masks[k]; m; m &= m - 1) slack[v] += vertices[v].X[static_cast<std::size_t>(std::countr_zero(m))];
      cut = cut || sgn(slack[v]) < 0;
    }
    std::vector<Vertex> next;
    for (std::size_t u = 0; u < vertices.size(); ++u) {
      if (sgn(slack[u]) < 0) continue;
      Vertex kept = vertices[u];
      if (sgn(slack[u]) == 0) Set(kept.Tight, k);
      next.push_back(std::move(kept));
    }
    if (cut) {
      std::vector<std::uint64_t> common(words);
      for (std::size_t u = 0; u < vertices.size(); ++u) {
        if (sgn(slack[u]) <= 0) continue;
        for (std::size_t w = 0; w < vertices.size(); ++w) {
          if (sgn(slack[w]) >= 0) continue;
          for (std::size_t i = 0; i < words; ++i) common[i] = vertices[u].Tight[i] & vertices[w].Tight[i];
          if (!Adjacent(vertices, u, w, common, needed)) continue;
          // The point of the edge where the constraint holds with equality.
          const mpq_class t = slack[u] / (slack[u] - slack[w]);
          Vertex made{vertices[u].X, common};
          for (int i = 0; i < n; ++i) {
            const auto j = static_cast<std::size_t>(i);
            made.X[j] += t * (vertices[w].X[j] - vertices[u].X[j]);
          }
          Set(made.Tight, k);
          next.push_back(std::move(made));
        }
      }
    }
    if (next.size() > kMaxCoreVertices) {
      throw std::invalid_argument("the core's vertex enumeration passed " + std::to_string(kMaxCoreVertices) +
                                  " vertices");
    }
    vertices = std::move(next);
  }
  for (Vertex& v : vertices) result.push_back(std::move(v.X));
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace nucleolus::properties
