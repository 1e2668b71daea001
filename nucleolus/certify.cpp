// Placeholder until the exact certification is built.
#include "certify.hpp"

namespace nucleolus {

Certificate Certify(const Game&, const FixedStructure&) {
  return {false, "certification not built yet", {}, {}};
}

Certificate CheckKohlberg(const Game&, const std::vector<mpq_class>&, bool) {
  return {false, "certification not built yet", {}, {}};
}

}  // namespace nucleolus
