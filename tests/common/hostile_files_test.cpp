// Files a user can hand the programs that are not games, or not games the programs can
// solve: each gets one clear message, with the bytes of paths and tokens shown escaped,
// and reading stops as soon as the answer is known.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <sstream>
#include <string>
#include <thread>

#include "game_file.hpp"
#include "read_game.hpp"
#include "run_program.hpp"

namespace {

using namespace std::string_literals;

enum class Dialogue { Karvos, DunmerelVoting, DunmerelGeneral };
enum class Outcome { ReadFailure, Refused };

// Endless sources are pipes fed by a thread, cut at this many bytes so that a reader that
// wants the whole source ends anyway, just late.
constexpr std::size_t kSourceCap = std::size_t{64} << 20;

struct HostileFile {
  const char* name;
  Dialogue dialogue;
  std::string content;     // the file, or the first bytes of an endless source
  std::string endless;     // repeated after content up to kSourceCap; empty: a plain file
  std::string pathSuffix;  // typed after the file's path
  Outcome outcome;
  std::string message;     // @PATH@ stands for the file's path
  std::size_t maxConsumed = 0;  // endless sources: bytes the reader may take at most
};

void PrintTo(const HostileFile& f, std::ostream* out) { *out << f.name; }

// Writes content, then `endless` over and over, into a pipe until the reader closes it or
// kSourceCap bytes are written.
class EndlessSource {
 public:
  EndlessSource(std::string content, std::string endless) {
    signal(SIGPIPE, SIG_IGN);
    if (pipe(fds_) != 0) throw std::runtime_error("pipe failed");
    writer_ = std::thread([this, content = std::move(content), endless = std::move(endless)] {
      std::string block = content;
      while (block.size() < (1 << 16)) block += endless;
      std::size_t offset = 0;
      while (written_ < kSourceCap) {
        const ssize_t got = write(fds_[1], block.data() + offset, block.size() - offset);
        if (got < 0) {
          if (errno == EINTR) continue;
          break;  // the reader has gone
        }
        written_ += static_cast<std::size_t>(got);
        offset += static_cast<std::size_t>(got);
        if (offset == block.size()) {
          block.clear();
          while (block.size() < (1 << 16)) block += endless;
          offset = 0;
        }
      }
      close(fds_[1]);
    });
  }
  std::string Path() const { return "/dev/fd/" + std::to_string(fds_[0]); }
  // Closes the reading end and returns the bytes the writer got rid of.
  std::size_t Finish() {
    close(fds_[0]);
    writer_.join();
    return written_;
  }

 private:
  int fds_[2];
  std::thread writer_;
  std::atomic<std::size_t> written_{0};
};

void RunDialogue(Dialogue dialogue, const std::string& typedPath) {
  std::ostringstream out;
  if (dialogue == Dialogue::Karvos) {
    std::istringstream in(typedPath + "\n");
    common::KarvosGame game;
    common::ReadGame(in, out, game);
  } else {
    std::istringstream in((dialogue == Dialogue::DunmerelVoting ? "J\n" : "N\n") + typedPath + "\n");
    common::DunmerelGame game;
    common::ReadGame(in, out, game);
  }
}

class HostileFiles : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileFiles, GetOneClearMessage) {
  const HostileFile& f = GetParam();
  std::unique_ptr<EndlessSource> source;
  std::string path;
  if (f.endless.empty()) {
    path = testsupport::WriteTempFile(std::string(f.name) + ".txt", f.content);
  } else {
    source = std::make_unique<EndlessSource>(f.content, f.endless);
    path = source->Path();
  }
  std::string message;
  Outcome outcome = Outcome::ReadFailure;
  try {
    RunDialogue(f.dialogue, path + f.pathSuffix);
    ADD_FAILURE() << "read as a game";
  } catch (const common::GameFileError& error) {
    message = error.what();
  } catch (const common::GameLimitError& error) {
    outcome = Outcome::Refused;
    message = error.what();
  }
  EXPECT_EQ(outcome, f.outcome);
  EXPECT_EQ(message, testsupport::ReplaceAll(f.message, "@PATH@", path));
  if (source) {
    EXPECT_LE(source->Finish(), f.maxConsumed);
  }
}

// Bytes a reader may take beyond what it needs: its chunk, its longest token and what
// the pipe holds.
constexpr std::size_t kSlack = std::size_t{1} << 18;

const std::string kLongZeros = "\"" + [] {
  std::string s;
  for (int i = 0; i < 64; ++i) s += "\\x00";
  return s;
}() + "...\"";

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileFiles,
    ::testing::Values(
        // A negative weight makes {3} win alone while player 1 passes for a veto player.
        HostileFile{"negative_voting_weight", Dialogue::DunmerelVoting, "1  2 -1 1", "", "",
                    Outcome::Refused, "FEHLER: DAS GEWICHT VON SPIELER 2 IST NEGATIV (-1)."},
        HostileFile{"negative_fractional_weight", Dialogue::DunmerelVoting, "4  3 -2.50 2 5", "", "",
                    Outcome::Refused, "FEHLER: DAS GEWICHT VON SPIELER 2 IST NEGATIV (-2.50)."},
        HostileFile{"values_that_drown_v_of_N", Dialogue::DunmerelGeneral,
                    "1  -1e20 -1e20 -1e20 -1e20 -1e20 -1e20", "", "", Outcome::Refused,
                    "FEHLER: DIE WERTE SIND FUER DIE RECHENGENAUIGKEIT ZU GROSS: DIE RECHNUNG MIT v(N), "
                    "DEM GROESSTEN WERT UND DEN KOALITIONSWERTEN ERREICHT BETRAEGE BIS 1.0000000E+20; "
                    "UEBER 4.6116860E+10 GEHEN DIE 8 NACHKOMMASTELLEN DER AUSGABE IN RUNDUNGSFEHLERN "
                    "UNTER."},
        HostileFile{"endless_numbers_karvos", Dialogue::Karvos, "", "1 ", "", Outcome::Refused,
                    "FEHLER: DIE DATEI ENTHAELT MEHR ALS 31 ZAHLEN.", kSlack},
        HostileFile{"endless_numbers_voting", Dialogue::DunmerelVoting, "", "1\n", "", Outcome::Refused,
                    "FEHLER: DIE DATEI ENTHAELT MEHR ALS 21 ZAHLEN; ERWARTET WERDEN 2 BIS 21 (QUOTE UND "
                    "1 BIS 20 GEWICHTE).",
                    kSlack},
        HostileFile{"endless_numbers_general", Dialogue::DunmerelGeneral, "", "1 ", "", Outcome::Refused,
                    "FEHLER: DIE DATEI ENTHAELT MEHR ALS 1048580 ZAHLEN.", 2 * 1048581 + kSlack},
        HostileFile{"endless_zeros", Dialogue::Karvos, "", "\0"s, "", Outcome::ReadFailure,
                    "E/A-FEHLER: UNGUELTIGE ZAHL " + kLongZeros + " (LAENGER ALS 65536 ZEICHEN) IN DATEI "
                    "\"@PATH@\"",
                    kSlack},
        HostileFile{"bad_token_before_endless_numbers", Dialogue::DunmerelGeneral, "1 2 3 x ", "1 ", "",
                    Outcome::ReadFailure, "E/A-FEHLER: UNGUELTIGE ZAHL \"x\" IN DATEI \"@PATH@\"", kSlack},
        HostileFile{"nul_byte_in_the_file", Dialogue::Karvos, "4 3\0 2 2"s, "", "", Outcome::ReadFailure,
                    "E/A-FEHLER: UNGUELTIGE ZAHL \"3\\x00\" IN DATEI \"@PATH@\""},
        HostileFile{"byte_order_mark", Dialogue::Karvos, "\xEF\xBB\xBF" "4 3 2 2", "", "",
                    Outcome::ReadFailure, "E/A-FEHLER: UNGUELTIGE ZAHL \"\\xEF\\xBB\\xBF4\" IN DATEI \"@PATH@\""},
        HostileFile{"terminal_escape_in_a_token", Dialogue::DunmerelVoting, "4 \x1B[2J 1", "", "",
                    Outcome::ReadFailure, "E/A-FEHLER: UNGUELTIGE ZAHL \"\\x1B[2J\" IN DATEI \"@PATH@\""},
        HostileFile{"carriage_return_after_the_path", Dialogue::Karvos, "4 3 2 2", "", "\r",
                    Outcome::ReadFailure,
                    "E/A-FEHLER: DATEI \"@PATH@\\r\" NICHT GEOEFFNET: No such file or directory"},
        // The bytes before the NUL name an existing file, but not the one typed.
        HostileFile{"nul_byte_in_the_path", Dialogue::DunmerelGeneral, "1", "", "\0.bak"s,
                    Outcome::ReadFailure,
                    "E/A-FEHLER: DATEI \"@PATH@\\x00.bak\" NICHT GEOEFFNET: Invalid argument"},
        HostileFile{"non_ascii_path", Dialogue::Karvos, "4 3 2 2", "", "\xC3\xA4\\", Outcome::ReadFailure,
                    "E/A-FEHLER: DATEI \"@PATH@\\xC3\\xA4\\\\\" NICHT GEOEFFNET: No such file or directory"},
        HostileFile{"number_beyond_double", Dialogue::DunmerelGeneral, "1 1e400 0", "", "", Outcome::Refused,
                    "FEHLER: DIE ZAHL \"1e400\" IN DATEI \"@PATH@\" LIEGT AUSSERHALB DES ZAHLENBEREICHS "
                    "(BETRAG HOECHSTENS 1.7976931348623157E+308)."},
        HostileFile{"number_beyond_long_double", Dialogue::DunmerelVoting, "1 -1e5000 2", "", "",
                    Outcome::Refused,
                    "FEHLER: DIE ZAHL \"-1e5000\" IN DATEI \"@PATH@\" LIEGT AUSSERHALB DES ZAHLENBEREICHS "
                    "(BETRAG HOECHSTENS 1.7976931348623157E+308)."}),
    [](const ::testing::TestParamInfo<HostileFile>& info) { return std::string(info.param.name); });

TEST(GameFileTokens, AnEndlessSourceStopsAtTheByteLimit) {
  EndlessSource blanks("", "\n");
  {
    common::GameFileTokens tokens(blanks.Path(), 1 << 20);
    std::string_view token;
    EXPECT_THROW(tokens.Next(token), common::GameFileError);
    EXPECT_EQ(tokens.BytesRead(), (1u << 20) + 1);
  }
  EXPECT_LE(blanks.Finish(), (1u << 20) + kSlack);
}

TEST(GameFileTokens, TokensAcrossChunkBoundariesKeepTheirText) {
  // Tokens that straddle the reader's 64 KiB chunks, one of the longest length allowed.
  std::string text(65530, ' ');
  const std::string longest = std::string(common::kMaxTokenLength - 1, '0') + "7";
  const std::vector<std::string> expected = {"+007.50e-1", longest, "-3", "x\x01y"};
  for (const std::string& token : expected) text += token + std::string(70001, '\t');
  common::GameFileTokens tokens(testsupport::WriteTempFile("chunks.txt", text));
  std::vector<std::string> got;
  std::string_view token;
  while (tokens.Next(token)) got.emplace_back(token);
  EXPECT_EQ(got, expected);
  long double value = 0;
  EXPECT_EQ(common::ParseRealToken(longest, value), common::TokenValue::Number);
  EXPECT_EQ(value, 7.0L);

  common::GameFileTokens tooLong(testsupport::WriteTempFile("toolong.txt", "1 " + longest + "0"));
  ASSERT_TRUE(tooLong.Next(token));
  EXPECT_THROW(tooLong.Next(token), common::GameFileError);
}

TEST(EscapeForMessage, ShowsEveryByteThatIsNotPrintableAscii) {
  EXPECT_EQ(common::EscapeForMessage("a b~"), "a b~");
  EXPECT_EQ(common::EscapeForMessage("\t\n\r\\"), "\\t\\n\\r\\\\");
  EXPECT_EQ(common::EscapeForMessage("\0\x1F\x7F\x80\xFF"s), "\\x00\\x1F\\x7F\\x80\\xFF");
}

}  // namespace
