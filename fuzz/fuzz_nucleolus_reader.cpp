// The nucleolus program's readers on any bytes: the first byte picks the format, the kind
// and the order; the rest is the file. Each input ends in a game that keeps the readers'
// promises or in one GameReadError whose message is short and fit for a terminal.
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_source.hpp"
#include "game/voting_rule.hpp"
#include "reading/game_reader.hpp"

namespace {

// Rules of several weights: every weighted rule weighs every player, with a positive quota,
// weights >= 0 and their integers of one scale.
void CheckRule(const nucleolus::VotingRule& rule, int players) {
  if (rule.Kind != nucleolus::VotingRule::Op::Weighted) {
    if (rule.Parts.empty()) std::abort();
    for (const nucleolus::VotingRule& part : rule.Parts) CheckRule(part, players);
    return;
  }
  if (rule.Weights.size() != static_cast<std::size_t>(players) || rule.ScaledWeights.size() != rule.Weights.size())
    std::abort();
  if (!(rule.Quota > 0) || rule.ScaledQuota <= 0) std::abort();
  for (std::size_t i = 0; i < rule.Weights.size(); ++i)
    if (rule.Weights[i] < 0 || rule.ScaledWeights[i] < 0) std::abort();
}

void CheckGame(const nucleolus::Game& game) {
  using nucleolus::GameKind;
  if (game.Kind == GameKind::General) {
    if (game.Players < 1 || game.Players > nucleolus::kMaxGeneralPlayers) std::abort();
    if (game.Values.size() != std::size_t{1} << game.Players || game.Values[0] != 0) std::abort();
    if (!game.ExactValues.Rationals.empty() && game.ExactValues.Rationals.size() != game.Values.size()) std::abort();
    for (std::size_t m = 1; m < game.ExactValues.Rationals.size(); ++m) {
      // The double is the rational rounded, so their signs agree.
      if (sgn(game.ExactValues.Rationals[m]) != (game.Values[m] > 0) - (game.Values[m] < 0) && game.Values[m] != 0) {
        std::abort();
      }
    }
    return;
  }
  if (game.Players < 1 || game.Players > nucleolus::kMaxVotingPlayers) std::abort();
  if (game.Rule) {
    CheckRule(*game.Rule, game.Players);
    return;
  }
  if (game.Weights.size() != static_cast<std::size_t>(game.Players) || !(game.Quota > 0)) std::abort();
  for (double w : game.Weights)
    if (!(w >= 0)) std::abort();
  if (!game.ExactVoting.Rationals.empty() && game.ExactVoting.Rationals.size() != game.Weights.size() + 1) std::abort();
}

}  // namespace

// The same bytes as a regular file (a memfd), which the readers take with pread, piece by
// piece into the table: the same game, or the same message after the file's name.
void CheckAsFile(std::string_view bytes, const nucleolus::ReadOptions& options,
                 const std::optional<nucleolus::Game>& parsed, const std::string& refused) {
  const int fd = memfd_create("fuzz", MFD_CLOEXEC);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    const nucleolus::Game read = nucleolus::ReadGameFile(path, options);
    if (!parsed || read.Values != parsed->Values || read.ExactValues.Rationals != parsed->ExactValues.Rationals ||
        read.Weights != parsed->Weights)
      std::abort();
  } catch (const nucleolus::GameReadError& error) {
    const std::string_view message = error.what();
    // An empty file is a stream (size 0 may be /proc's), whose messages may differ.
    if (!bytes.empty() && (parsed || message.substr(message.find(": ") + 2) != refused)) std::abort();
  } catch (const std::bad_alloc&) {
  }
  close(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  nucleolus::ReadOptions options;
  static const nucleolus::FileFormat kFormats[] = {nucleolus::FileFormat::Auto, nucleolus::FileFormat::Text,
                                                   nucleolus::FileFormat::Json, nucleolus::FileFormat::Npy};
  options.Format = kFormats[selector & 3];
  options.Kind = selector & 4 ? nucleolus::GameKind::Voting : nucleolus::GameKind::General;
  switch ((selector >> 3) & 3) {
    case 1: options.Order = nucleolus::ValueOrder::Lex; break;
    case 2: options.Order = nucleolus::ValueOrder::Binary; break;
    case 3: options.Order = nucleolus::ValueOrder::Size; break;
    default: break;
  }
  options.Prenucleolus = selector & 32;
  std::optional<nucleolus::Game> parsed;
  std::string refused;
  try {
    parsed = nucleolus::ParseGame(bytes, "fuzz", options);
    CheckGame(*parsed);
  } catch (const nucleolus::GameReadError& error) {
    const std::string_view message = error.what();
    fuzz::CheckPrintable(message);
    if (message.size() > 600) std::abort();
    refused = message.substr(message.find(": ") + 2);
  } catch (const std::bad_alloc&) {
    // A header may announce more than the fuzzer's memory; the program reports that.
    return 0;
  }
  if (selector & 64) CheckAsFile(bytes, options, parsed, refused);
  return 0;
}
