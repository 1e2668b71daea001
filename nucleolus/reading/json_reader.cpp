// JSON game files: {"players": n, "values": {"1,2": 60, ...}} or {"quota": q, "weights":
// [...]}, or rules of several weights ({"all": [...]}, {"any": [...]}, voting_rules.hpp). Numbers are taken from their text, never through a double, so that decimals
// and fractions stay exact; the bytes are read once, with every string and number bounded.
#include <algorithm>
#include <bit>
#include <optional>

#include "reading/reader_parts.hpp"
#include "reading/voting_rules.hpp"

namespace nucleolus::reading {
namespace {

// All 28 players with commas take 74 characters; the rest is room for blanks.
constexpr std::size_t kMaxKeyLength = 1024;
constexpr std::size_t kMaxNameLength = 64;  // of the object's own keys
const std::string kWhat =
    "a JSON game has \"players\" and \"values\", or \"quota\" and \"weights\", or rules under \"all\" or \"any\"";

// Accepts the number grammar of JSON and nothing around it. A leading 0 must stand alone before
// the point or exponent, so 007 stops at its second character and fails the final test; +1, .5 and
// 1. are refused as well.
bool IsJsonNumber(std::string_view s) {
  std::size_t k = 0;
  // Moves k past a run of digits and returns its length, so that 0 means a required digit is
  // absent.
  auto digits = [&] {
    const std::size_t from = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    return k - from;
  };
  if (k < s.size() && s[k] == '-') ++k;
  if (k < s.size() && s[k] == '0') {
    ++k;
  } else if (digits() == 0) {
    return false;
  }
  if (k < s.size() && s[k] == '.') {
    ++k;
    if (digits() == 0) return false;
  }
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (digits() == 0) return false;
  }
  return k == s.size();
}

class JsonGameParser {
 public:
  // The callbacks given to rules_ capture `this`, so the parser must not be copied or moved.
  // Source, name and options are held by reference and must outlive it.
  JsonGameParser(ByteSource& in, const std::string& source, const ReadOptions& options)
      : in_(in), source_(source), options_(options),
        rules_({[this] { return in_.Peek(); }, [this] { return in_.Get(); }, [this] { SkipBlanks(); },
                [this] { return String(kMaxNameLength, "a key"); },
                [this](const std::string& what) { return NumberText(what); },
                [this](const std::string& what) { Fail(what); }, [this](const std::string& what) { Syntax(what); }}) {}

  Game Parse() {
    SkipBlanks();
    if (in_.Peek() == 0xEF) {  // a byte order mark
      for (int c : {0xEF, 0xBB, 0xBF})
        if (in_.Get() != c) Syntax("not JSON");
      SkipBlanks();
    }
    Expect('{', "a JSON game is an object");
    SkipBlanks();
    if (in_.Peek() != '}') {
      while (true) {
        SkipBlanks();
        // After a comma a key is required, so {"quota": 3,} is refused here.
        const std::string key = String(kMaxNameLength, "a key");
        SkipBlanks();
        Expect(':', "':' after a key");
        SkipBlanks();
        Member(key);
        SkipBlanks();
        const int c = in_.Get();
        if (c == '}') break;
        if (c != ',') Syntax("',' or '}' after a value");
      }
    } else {
      // Takes the brace of an empty object, which is then refused below for having no game.
      in_.Get();
    }
    SkipBlanks();
    if (in_.Peek() >= 0) Syntax("more after the game's object");
    const bool general = seen_[0] || seen_[1], voting = seen_[2] || seen_[3];
    if (rules_.Seen()) {
      if (general || voting) Fail("\"all\" or \"any\" beside \"players\", \"values\", \"quota\" or \"weights\": " + kWhat);
      return rules_.MakeGame(source_, options_);
    }
    if (general && voting) Fail("a JSON game has \"players\" and \"values\", or \"quota\" and \"weights\", not both");
    if (voting) return Voting();
    if (!general) Fail("no game: " + kWhat);
    // The reverse is no error: a file with a quota and weights is read as a voting game whatever
    // Kind says.
    if (options_.Kind == GameKind::Voting) Fail("--voting, but the file holds a general game (\"players\" and \"values\")");
    return General();
  }

 private:
  struct Pending {
    std::uint64_t Mask;
    double Value;
    int Places;
  };

  [[noreturn]] void Fail(const std::string& what) const { throw GameReadError(Shown(source_) + ": " + what); }
  [[noreturn]] void Syntax(const std::string& what) const {
    Fail("not a JSON game: expected " + what + " at byte " + std::to_string(in_.Offset()));
  }

  void SkipBlanks() {
    std::uint64_t run = 0;
    for (int c = in_.Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = in_.Peek()) {
      in_.Get();
      if (++run > kMaxBlankRun && in_.Streamed()) EndlessBlanks(source_);
    }
  }
  void Expect(char c, const char* what) {
    if (in_.Get() != c) Syntax(what);
  }

  // Returns the decoded text and leaves the source just after the closing quote. The limit counts
  // decoded bytes, so an escape counts as one.
  std::string String(std::size_t maxLength, const char* what) {
    if (in_.Peek() != '"') Syntax(what);
    in_.Get();
    std::string text;
    while (true) {
      int c = in_.Get();
      if (c < 0) Syntax("the end of a string");
      if (c == '"') return text;
      if (c < 0x20) Syntax("no control byte in a string");
      if (c == '\\') {
        c = in_.Get();
        switch (c) {
          // These three stand for themselves; the other escapes replace c, which is appended
          // below.
          case '"': case '\\': case '/': break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'u': {
            int code = 0;
            for (int k = 0; k < 4; ++k) {
              const int h = in_.Get();
              const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
              if (digit < 0) Syntax("four hex digits after \\u");
              code = code * 16 + digit;
            }
            c = code < 0x80 ? code : 0xFF;  // what no number or coalition holds
            break;
          }
          default: Syntax("an escape sequence");
        }
      }
      // Tested before appending, so an overlong string is refused without being held in full.
      if (text.size() == maxLength) {
        Fail(std::string(what) + " " + Quoted(text) + " is longer than " + std::to_string(maxLength) + " characters");
      }
      text += static_cast<char>(c);
    }
  }

  // A number as a JSON number or a string; `what` names it in messages.
  std::string NumberText(const std::string& what) {
    const int c = in_.Peek();
    // A quoted number is returned unchecked; the caller must validate it, as Number and Players
    // do. This is how a fraction can be given, since 1/3 without quotes fails IsJsonNumber below.
    if (c == '"') return String(kMaxNumberLength, (what + ":").c_str());
    if (c == '{' || c == '[') Fail(what + ": " + (c == '{' ? "an object" : "an array") + " is not a number");
    std::string text;
    // The delimiter that ends the number is left in the source, because the caller decides whether
    // a comma or a closing bracket is right there.
    for (int d = in_.Peek(); d >= 0 && d != ',' && d != '}' && d != ']' && d != ' ' && d != '\t' && d != '\n' &&
                             d != '\r';
         d = in_.Peek()) {
      if (text.size() == kMaxNumberLength) {
        Fail(what + ": " + Quoted(text) + " is longer than " + std::to_string(kMaxNumberLength) + " characters");
      }
      text += static_cast<char>(in_.Get());
    }
    if (text.empty()) Syntax("a value");
    if (!IsJsonNumber(text)) Fail(what + ": " + Quoted(text) + " is not a number");
    return text;
  }

  NumberInfo Number(const std::string& what, const std::string& text) {
    NumberInfo info;
    const NumberFault fault = ReadNumber(text, info);
    if (fault == NumberFault::NotANumber) Fail(what + ": " + Quoted(text) + " is not a number");
    if (fault == NumberFault::OutOfRange) Fail(what + ": " + Quoted(text) + " is out of range");
    return info;
  }

  void Member(const std::string& key) {
    // The positions here are the indices of seen_ and the cases of the switch below, so the three
    // must change together.
    static const char* const kNames[] = {"players", "values", "quota", "weights", "all", "any"};
    const auto at = std::find(std::begin(kNames), std::end(kNames), key);
    if (at == std::end(kNames)) {
      Fail("unknown key " + Quoted(key) + " (" + kWhat + ")");
    }
    const std::size_t which = static_cast<std::size_t>(at - std::begin(kNames));
    if (seen_[which]) Fail("\"" + key + "\" is given twice");
    seen_[which] = true;
    switch (which) {
      case 0: Players(); break;
      case 1: Values(); break;
      case 2: quota_ = NumberText("the quota"); break;
      case 3: Weights(); break;
      // The rules record their own presence, which Parse asks for; seen_ serves to catch a
      // repeated key.
      default: rules_.TopMember(key); break;
    }
  }

  void Players() {
    const std::string text = NumberText("\"players\"");
    std::size_t k = 0;
    int n = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9' && n <= kMaxGeneralPlayers) n = n * 10 + (text[k++] - '0');
    // The loop stops once n passes 28, so n cannot overflow: 999 stops at 99 with a digit left
    // over. Text such as 7.0 stops at the point, and an empty string leaves n at 0.
    if (k != text.size() || n < 1 || n > kMaxGeneralPlayers) {
      Fail("\"players\" is " + Quoted(text) + "; a general game has 1 to " + std::to_string(kMaxGeneralPlayers) +
           " players");
    }
    // Place needs the player count, so it is set before the values read earlier are moved into the
    // table.
    players_ = n;
    for (const Pending& p : pending_) Place(p.Mask, p.Value, p.Places);
    pending_.clear();
    pending_.shrink_to_fit();
    // These flags cover 2^28 coalitions, 32 MiB at one bit each, and are not needed once the table
    // has its own.
    pendingGiven_.clear();
    pendingGiven_.shrink_to_fit();
  }

  // Turns a key into a mask with player p at bit p - 1, so "1, 3" gives 5. Order does not matter
  // and blanks around a number are skipped.
  std::uint64_t Coalition(const std::string& key) {
    std::uint64_t mask = 0;
    std::size_t k = 0;
    auto bad = [&] {
      Fail(Quoted(key) + " is not a coalition (players 1 to " +
           std::to_string(players_ ? players_ : kMaxGeneralPlayers) + ", separated by commas)");
    };
    while (true) {
      while (k < key.size() && key[k] == ' ') ++k;
      int player = 0;
      const std::size_t from = k;
      while (k < key.size() && key[k] >= '0' && key[k] <= '9' && player <= kMaxGeneralPlayers)
        player = player * 10 + (key[k++] - '0');
      // Refuses a missing number, player 0, and a number so long that the capped loop above left
      // digits over. An empty key or one ending in a comma fails here too.
      if (k == from || (k < key.size() && key[k] >= '0' && key[k] <= '9') || player < 1) bad();
      // Until "players" is read the general limit applies; Place then tests the real one.
      const int limit = players_ ? players_ : kMaxGeneralPlayers;
      if (player > limit) {
        Fail("coalition " + Quoted(key) + " names player " + std::to_string(player) + ", but the game has " +
             (players_ ? std::to_string(players_) : "at most " + std::to_string(kMaxGeneralPlayers)) +
             " players");
      }
      const std::uint64_t bit = std::uint64_t{1} << (player - 1);
      if (mask & bit) Fail("coalition " + Quoted(key) + " names player " + std::to_string(player) + " twice");
      mask |= bit;
      while (k < key.size() && key[k] == ' ') ++k;
      if (k == key.size()) return mask;
      if (key[k++] != ',') bad();
    }
  }

  // The table waits until the file has given a sixteenth of it: a file that is refused
  // early (no v(N), a bad value) never costs the 2.3 GB of 28 players' table.
  std::size_t HeldLimit() const { return std::max<std::size_t>(1024, (std::size_t{1} << players_) / 16); }

  void AllocateTable() {
    AllocateValues(game_, players_);
    places_.assign(game_.Values.size(), 0);
    for (const Pending& p : held_) {
      game_.Values[p.Mask] = p.Value;
      places_[p.Mask] = static_cast<std::uint8_t>(std::min(p.Places, 255));
    }
    held_.clear();
    held_.shrink_to_fit();
  }

  void Place(std::uint64_t mask, double value, int places) {
    if (given_.empty()) given_.assign(std::size_t{1} << players_, false);
    if (mask >> players_) {
      const int player = 64 - std::countl_zero(mask);
      Fail("coalition " + CoalitionName(mask) + " names player " + std::to_string(player) + ", but the game has " +
           std::to_string(players_) + " players");
    }
    if (given_[mask]) Fail("coalition " + CoalitionName(mask) + " is given twice");
    given_[mask] = true;
    if (game_.Values.empty()) {
      if (held_.size() < HeldLimit()) {
        held_.push_back({mask, value, places});
        return;
      }
      AllocateTable();
    }
    game_.Values[mask] = value;
    places_[mask] = static_cast<std::uint8_t>(std::min(places, 255));
  }

  void Values() {
    Expect('{', "an object of coalition values");
    SkipBlanks();
    if (in_.Peek() == '}') {
      in_.Get();
      return;
    }
    while (true) {
      SkipBlanks();
      const std::string key = String(kMaxKeyLength, "a coalition");
      const std::uint64_t mask = Coalition(key);
      SkipBlanks();
      Expect(':', "':' after a coalition");
      SkipBlanks();
      const std::string what = "coalition " + CoalitionName(mask);
      const std::string text = NumberText(what);
      const NumberInfo info = Number(what, text);
      shape_.Add(info);
      if (!info.Recoverable()) exact_.emplace_back(mask, ExactNumberText(text));
      // What Python's json and repr write: each value its double's shortest decimal.
      if (allShortest_ && !IsShortestDecimalText(text, info.Value)) allShortest_ = false;
      if (players_) {
        Place(mask, info.Value, info.Places);
      } else {
        // Checked as they come, so that no repeated coalition is held.
        if (pendingGiven_.empty()) pendingGiven_.assign(std::size_t{1} << kMaxGeneralPlayers, false);
        if (pendingGiven_[mask]) Fail("coalition " + CoalitionName(mask) + " is given twice");
        pendingGiven_[mask] = true;
        pending_.push_back({mask, info.Value, info.Places});
      }
      SkipBlanks();
      const int c = in_.Get();
      if (c == '}') return;
      if (c != ',') Syntax("',' or '}' after a coalition's value");
    }
  }

  void Weights() {
    Expect('[', "an array of weights");
    SkipBlanks();
    if (in_.Peek() == ']') {
      in_.Get();
      // An empty array passes here, and MakeVotingGame refuses the game for having the quota
      // alone.
      return;
    }
    while (true) {
      SkipBlanks();
      // Tested before the next weight is read, so the list stays within the limit however long the
      // array is.
      if (weights_.size() == static_cast<std::size_t>(kMaxVotingPlayers)) {
        Fail("more than " + std::to_string(kMaxVotingPlayers) + " weights; a voting game has at most " +
             std::to_string(kMaxVotingPlayers) + " players");
      }
      weights_.push_back(NumberText("the weight of player " + std::to_string(weights_.size() + 1)));
      SkipBlanks();
      const int c = in_.Get();
      if (c == ']') return;
      if (c != ',') Syntax("',' or ']' after a weight");
    }
  }

  Game General() {
    if (!seen_[0]) Fail("no \"players\": a general game names its number of players");
    if (!seen_[1]) Fail("no \"values\": a general game gives the values of its coalitions");
    const std::uint64_t grand = (std::uint64_t{1} << players_) - 1;
    if (given_.empty() || !given_[grand]) Fail("no value for the grand coalition " + CoalitionName(grand));
    if (game_.Values.empty()) AllocateTable();
    game_.Kind = GameKind::General;
    game_.Players = players_;
    game_.Source = source_;
    given_.clear();
    given_.shrink_to_fit();
    // Values that are all their doubles' shortest decimals are held as the doubles alone,
    // as a text or .npy file of them is; any other keeps a rational per coalition.
    std::function<void(std::vector<mpq_class>&)> fill;
    if (!allShortest_) {
      fill = [&](std::vector<mpq_class>& rationals) {
        for (std::size_t mask = 1; mask < rationals.size(); ++mask)
          rationals[mask] = RecoveredValue(game_.Values[mask], places_[mask]);
        for (auto& [mask, value] : exact_) rationals[mask] = value;
      };
    }
    FinishGeneral(game_, shape_, fill, options_);
    return std::move(game_);
  }

  Game Voting() {
    if (!seen_[2]) Fail("no \"quota\": a voting game has a quota and weights");
    if (!seen_[3]) Fail("no \"weights\": a voting game has a quota and weights");
    std::vector<double> numbers;
    // Views into quota_ and weights_, which must stay unchanged until MakeVotingGame returns.
    std::vector<std::string_view> texts;
    ExactShape shape;
    texts.push_back(quota_);
    for (const std::string& w : weights_) texts.push_back(w);
    // The quota comes first, as MakeVotingGame expects, so index k is also the player's number in
    // messages.
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const NumberInfo info =
          Number(k == 0 ? std::string("the quota") : "the weight of player " + std::to_string(k), std::string(texts[k]));
      numbers.push_back(info.Value);
      shape.Add(info);
    }
    return MakeVotingGame(source_, numbers, texts, shape, options_);
  }

  ByteSource& in_;
  const std::string& source_;
  const ReadOptions& options_;
  bool seen_[6] = {false, false, false, false, false, false};  // players, values, quota, weights, all, any
  int players_ = 0;
  Game game_;
  std::vector<std::uint8_t> places_;  // by mask: the decimals of a recoverable value
  std::vector<bool> given_;
  std::vector<Pending> held_;     // values read before the table (see HeldLimit)
  std::vector<Pending> pending_;  // values read before "players"
  std::vector<bool> pendingGiven_;
  std::vector<std::pair<std::uint64_t, mpq_class>> exact_;  // values no double recovers
  bool allShortest_ = true;  // every value so far its double's shortest decimal
  ExactShape shape_;
  std::string quota_;
  std::vector<std::string> weights_;
  RuleReader rules_;
};

}  // namespace

Game ParseJson(ByteSource& bytes, const std::string& source, const ReadOptions& options) {
  return JsonGameParser(bytes, source, options).Parse();
}

}  // namespace nucleolus::reading
