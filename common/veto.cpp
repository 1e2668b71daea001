#include "veto.hpp"

#include "format.hpp"

namespace common {

bool TestVeto(std::ostream& out, int n, const double* weights, double quota, Dialect dialect,
              const WrittenWeights* written) {
  unsigned VetoPlayers = 0;
  int VetoPlayerCount = 0;
  for (int i = 1; i <= n; ++i) {
    double others = 0.0;
    for (int j = 1; j <= n; ++j) {
      if (j != i) others += weights[j];
    }
    const std::uint32_t partners = ((std::uint32_t{1} << (n + 1)) - 2) & ~(std::uint32_t{1} << i);
    const bool reached = written ? written->Wins(partners, others, quota) : !(others < quota);
    if (!reached) {
      VetoPlayers |= 1u << i;
      ++VetoPlayerCount;
    }
  }
  if (VetoPlayers == 0) return false;

  out << "DAS SPIEL IST EIN VETOSPIEL!\n";
  out << (dialect == Dialect::Karvos ? kKarvosVetoLabel : kDunmerelVetoLabel);
  for (int i = 1; i <= n; ++i) {
    if (VetoPlayers & (1u << i)) WriteInt(out, i, 3);
  }
  out << '\n';
  const long double share = 1.0L / VetoPlayerCount;
  for (int i = 1; i <= n; ++i) {
    out << "Nu[";
    WriteInt(out, i, 0);
    out << "]= ";
    WriteReal(out, (VetoPlayers & (1u << i)) ? share : 0.0L, 8, 8);
    out << '\n';
  }
  return true;
}

}  // namespace common
