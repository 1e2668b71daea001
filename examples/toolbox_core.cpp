// The toolbox from C++: a glove market's properties, core and least core, exact.
#include <iostream>
#include <nucleolus/nucleolus.hpp>
#include <string>
#include <vector>

int main() {
  namespace api = nucleolus::api;
  // Player 1 holds a left glove, players 2 and 3 a right one.
  const api::Game g = api::families::Glove(3, std::vector<int>{1}, std::vector<int>{2, 3});
  for (const api::Property& p : api::Properties(g)) std::cout << p.Name << ": " << (p.Holds ? "yes" : "no") << '\n';
  for (const api::ExactPoint& v : api::CoreVertices(g)) std::cout << "vertex " << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
  const api::CoreMembership m = api::InCore(g, std::vector<std::string>{"1/2", "1/2", "0"});
  std::cout << "(1/2, 1/2, 0) in the core: " << (m.InCore ? "yes" : "no") << "; {" << m.MostViolated[0] << ','
            << m.MostViolated[1] << "} lacks " << m.Excess << '\n';
  std::cout << "least core value " << api::LeastCore(g).Epsilon << '\n';

  // The Talmud's estate of 200 and claims 100, 200, 300: its nucleolus 50, 75, 75.
  const std::vector<std::string> claims = {"100", "200", "300"};
  const api::Solution talmud = api::Solve(api::families::Bankruptcy("200", claims));
  std::cout << "bankruptcy nucleolus " << talmud.Fractions[0] << ' ' << talmud.Fractions[1] << ' '
            << talmud.Fractions[2] << '\n';
}
