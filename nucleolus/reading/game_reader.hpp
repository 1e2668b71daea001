// Reading game files: a voting game (quota, then one weight per player) or a general
// game (2^n - 1 coalition values), as whitespace-separated numbers in one of three
// orders, as a JSON object, or as a NumPy .npy array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/game.hpp"

namespace nucleolus {

enum class ValueOrder {
  Lex,     // v(N), then the proper coalitions in the order of their sorted member lists
  Binary,  // v(S) for S = 1, 2, ..., 2^n - 1 as bit masks: v({1}), v({2}), v({1,2}), ..., v(N)
  Size,    // by size, then in the order of the member lists: v({1}), ..., v({n}), v({1,2}), ..., v(N)
};

enum class FileFormat {
  Auto,  // by the name's extension (.json, .npy), else by the first bytes, else text
  Text,
  Json,
  Npy,
};

// What reading can need at most; a file past them is refused as soon as that shows.
inline constexpr int kMaxGeneralPlayers = 28;
// A voting game of one weighted rule is read up to kMaxVotingPlayers weights; past
// kMaxPerPlayerVotingPlayers it is solved over its player types alone (players of equal
// weight as one), whose memory goes by the distinct weights and the quota, not the players
// (sequence/typed_sequence.hpp). Several weighted rules stop at kMaxPerPlayerVotingPlayers.
inline constexpr int kMaxVotingPlayers = 1'000'000;
inline constexpr int kMaxPerPlayerVotingPlayers = 10000;
inline constexpr std::size_t kMaxNumberLength = 4096;  // characters of one number

struct ReadOptions {
  GameKind Kind = GameKind::General;
  // Of a text or .npy file; unset: lex for text, binary for .npy. A JSON file names its
  // coalitions.
  std::optional<ValueOrder> Order;
  FileFormat Format = FileFormat::Auto;
  bool Prenucleolus = false;  // an empty imputation set is then no reason to refuse the game
};

// A file the program cannot use; what() names the file and the fault.
struct GameReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// path "-" reads standard input. Throws GameReadError (and std::bad_alloc).
Game ReadGameFile(const std::string& path, const ReadOptions& options);
// The same from the file's bytes; `source` names it in messages and in Game::Source.
Game ParseGame(std::string_view bytes, const std::string& source, const ReadOptions& options);

namespace reading {
// A general game from an array of count = 2^n - 1 float64 (or, integers, int64) values in
// options.Order (unset: binary), as a .npy file's data is read: on every core, straight
// into the value table. A double stands for the shortest decimal that rounds to it.
// `source` names the array in messages.
Game GameFromArray(const void* values, std::uint64_t count, bool integers, const std::string& source,
                   const ReadOptions& options);
}  // namespace reading

// The format a file is read in: options.Format, or for Auto by the path's extension and
// then by its first bytes.
FileFormat ChosenFormat(const std::string& path, std::string_view firstBytes, FileFormat format);

// The coalition after `mask` in the lexicographic order of member lists (the grand
// coalition passed over); 0 after the last one. The first is 1.
std::uint64_t NextLexCoalition(std::uint64_t mask, int players);
// The coalition in place `place` (1-based) of that order.
std::uint64_t LexCoalitionAt(std::uint64_t place, int players);
// The same for the order by size, then by member list; the grand coalition is last.
std::uint64_t NextSizeCoalition(std::uint64_t mask, int players);
std::uint64_t SizeCoalitionAt(std::uint64_t place, int players);

}  // namespace nucleolus
