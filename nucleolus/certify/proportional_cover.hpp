// The certificate of a voting game's proportional point x* = w / W (the argument is in
// sequence/proportional_point.hpp): each given coalition weighs exactly q in integers, x*
// is an imputation, and exact weights lambda >= 0 on the coalitions meet 1_N, positive on
// a basis of them (certify/balanced_cover.hpp). Then x* is the nucleolus and the
// prenucleolus, its one level 1 - q / W.
#pragma once

#include "certify/certify.hpp"
#include "game/game.hpp"

namespace nucleolus {

// fixed: CoalitionsAtLevel holds the one level's coalitions, ProportionalDuals their duals.
Certificate CertifyProportionalPoint(const Game& game, const FixedStructure& fixed);

// Whether those coalitions span R^n (rank n mod p): an answer taken there without the
// certificate then rests only on its float duals' balance, as an LP's answer rests on the LP.
bool ProportionalCoalitionsSpan(const Game& game, const FixedStructure& fixed);

}  // namespace nucleolus
