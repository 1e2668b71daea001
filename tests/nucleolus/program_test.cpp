// The nucleolus program run as a user runs it: output, exit statuses, standard input,
// usage errors, and agreement with the printed answers of dunmerel and karvos.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "run_program.hpp"

namespace {

using ProgramResult = testsupport::ShellRun;

// Runs the program with `args` (each quoted), `input` on standard input.
ProgramResult RunNucleolus(const std::vector<std::string>& args, const std::string& input = "") {
  // The counter gives each run an input file of its own name, so a later run does not reuse the
  // name of an earlier one.
  static int serial = 0;
  const std::string in = testsupport::WriteTempFile("in-" + std::to_string(++serial), input);
  // A run that hangs is killed after 120 seconds, so it fails its test instead of blocking the
  // suite.
  std::string command = "timeout -s KILL 120 " + testsupport::ShellQuote(NUCLEOLUS_BINARY);
  for (const std::string& a : args) command += ' ' + testsupport::ShellQuote(a);
  // Standard input is redirected even when `input` is empty: a program that reads "-" then meets
  // the end of the file at once and does not wait for a terminal.
  return testsupport::RunShell(command + " < " + testsupport::ShellQuote(in));
}

std::string Example(const std::string& name) { return std::string(EXAMPLES_DIR) + "/" + name; }
std::string Published(const std::string& name) {
  return std::string(BNF_DATA_DIR) + "/games/" + name;
}

TEST(Program, TextOutput) {
  const ProgramResult run = RunNucleolus({"--voting", "--no-certify", Example("karvos-seven-players.txt")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "voting game, 7 players, quota 12\n"
            "x_1 = 0.25\nx_2 = 0.2\nx_3 = 0.15\nx_4 = 0.15\nx_5 = 0.1\nx_6 = 0.1\nx_7 = 0.05\n"
            "levels: 0.4\nLPs: 3\nnot certified (--no-certify)\n");
  EXPECT_EQ(run.Err, "");
  // Ten significant digits.
  const ProgramResult third = RunNucleolus({"--voting", "--no-certify", "-"}, "2 1 1 1\n");
  EXPECT_EQ(third.Out, "voting game, 3 players, quota 2\nx_1 = 0.3333333333\nx_2 = 0.3333333333\nx_3 = 0.3333333333\n"
                       "levels: 0.3333333333\nLPs: 1\nnot certified (--no-certify)\n");
}

// The certificate line and the exit status agree, and --exact prints fractions.
TEST(Program, CertificateAndExactFractions) {
  const ProgramResult run = RunNucleolus({"--voting", "--exact", Example("karvos-seven-players.txt")});
  // Either outcome of the certificate is accepted, but status and text must match: 0 with
  // fractions and "certified", or 3 with "NOT certified: ". The fractions are those of the decimal
  // output above, 0.15 = 3/20 and 0.4 = 2/5.
  if (run.Status == 0) {
    EXPECT_NE(run.Out.find("x_3 = 3/20\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("levels: 2/5\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\ncertified\n"), std::string::npos) << run.Out;
  } else {
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_NE(run.Out.find("NOT certified: "), std::string::npos) << run.Out;
  }
}

TEST(Program, JsonLines) {
  // One named file and standard input in the same run, so the output must hold two objects, one to
  // a line and in the order of the arguments.
  const ProgramResult run = RunNucleolus({"--json", "--voting", "--no-certify", Example("dunmerel-voting.txt"),
                                "-"}, "2 1 1 1");
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::istringstream lines(run.Out);
  std::string line;
  std::vector<nlohmann::json> objects;
  while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 2u);
  const nlohmann::json& first = objects[0];
  EXPECT_EQ(first["file"], Example("dunmerel-voting.txt"));
  EXPECT_EQ(first["kind"], "voting");
  EXPECT_EQ(first["players"], 4);
  EXPECT_EQ(first["nucleolus"], nlohmann::json::parse("[0.4, 0.2, 0.2, 0.2]"));
  EXPECT_EQ(first["levels"], nlohmann::json::parse("[0.4]"));
  EXPECT_EQ(first["lps"], 1);
  // Times differ from run to run, so only the type is checked.
  EXPECT_TRUE(first["seconds"].is_number());
  // Without a certificate the key is absent, not false, so a reader of the JSON can tell "not
  // checked" from "checked and refused".
  EXPECT_FALSE(first.contains("certified"));
  EXPECT_EQ(objects[1]["file"], "-");

  const ProgramResult checked = RunNucleolus({"--json", "--voting", Example("dunmerel-voting.txt")});
  const nlohmann::json object = nlohmann::json::parse(checked.Out);
  ASSERT_TRUE(object.contains("certified"));
  EXPECT_TRUE(object["certify_seconds"].is_number());
  // A certified answer comes with status 0 and fractions and has no reason; a refused one comes
  // with status 3 and must give its reason.
  if (object["certified"] == true) {
    EXPECT_EQ(checked.Status, 0);
    EXPECT_EQ(object["fractions"], nlohmann::json::parse(R"(["2/5", "1/5", "1/5", "1/5"])"));
    EXPECT_FALSE(object.contains("reason"));
  } else {
    EXPECT_EQ(checked.Status, 3);
    EXPECT_TRUE(object["reason"].is_string());
  }
}

// A file name that is no UTF-8 (any bytes make a Unix path) still gets its JSON line, the
// stray byte replaced; a control byte in a message is escaped.
TEST(Program, FileNamesOfAnyBytes) {
  // The byte 0xFF occurs nowhere in valid UTF-8, while 0x1B is valid but a control byte, so the
  // name tests replacement and escaping together.
  const std::string path = testsupport::WriteTempFile("odd-\xff\x1b.txt", "1 0 0");
  const ProgramResult run = RunNucleolus({"--json", "--general", "--no-certify", path});
  EXPECT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json object = nlohmann::json::parse(run.Out);
  // The last six bytes of the path are the two odd ones and ".txt". The stray byte comes back as
  // U+FFFD, three bytes in UTF-8, and the control byte comes back unchanged once the parser has
  // undone its escape.
  EXPECT_EQ(object["file"], path.substr(0, path.size() - 6) + "\xef\xbf\xbd\x1b.txt");
  EXPECT_EQ(object["nucleolus"], nlohmann::json::parse("[0.5, 0.5]"));

  // On standard error the control byte appears as the four visible characters \x1B, so a file name
  // cannot send a control sequence to the terminal.
  const ProgramResult bad = RunNucleolus({"--general", testsupport::WriteTempFile("bad-\x1b.txt", "1 0")});
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("bad-\\x1B.txt: 2 numbers"), std::string::npos) << bad.Err;
}

TEST(Program, ExitStatuses) {
  // A file it cannot use: a message naming it, the other files still run.
  const std::string bad = testsupport::WriteTempFile("bad.txt", "1 2 x\n");
  ProgramResult run = RunNucleolus({"--no-certify", bad, Example("dunmerel-general.txt"), "/nonexistent/g.txt"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("nucleolus: " + bad + ": \"x\" (number 3) is not a number"), std::string::npos)
      << run.Err;
  EXPECT_NE(run.Err.find("nucleolus: /nonexistent/g.txt: cannot open"), std::string::npos) << run.Err;
  EXPECT_NE(run.Out.find("==> " + Example("dunmerel-general.txt") + " <==\ngeneral game, 3 players\nx_1 = 20\nx_2 = 30\nx_3 = 50\n"),
            std::string::npos)
      << run.Out;

  run = RunNucleolus({"--voting", "-"}, "2 3 3 1");  // two players win alone
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("-: no imputation"), std::string::npos) << run.Err;
  EXPECT_EQ(run.Out, "");

  // Usage errors.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--bogus", "f"}, {"--voting", "--general", "f"},
                                             {"--order", "gray", "f"}, {"--voting", "--order", "lex", "f"},
                                             {"--exact", "--no-certify", "f"}}) {
    const ProgramResult usage = RunNucleolus(args);
    EXPECT_EQ(usage.Status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(usage.Out, "");
    EXPECT_NE(usage.Err, "");
  }
  const ProgramResult help = RunNucleolus({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("Example:"), std::string::npos);
  EXPECT_EQ(RunNucleolus({"--version"}).Status, 0);
}

// The same game in bit order; the prenucleolus where a lower bound binds.
TEST(Program, OrdersAndPrenucleolus) {
  // n = 3 in lex order: v(N), {1}, {1,2}, {1,3}, {2}, {2,3}, {3}; in bit order:
  // {1}, {2}, {1,2}, {3}, {1,3}, {2,3}, N.
  const std::string lex = "12\n0\n9\n3\n0\n4\n0\n";
  // The lex list rearranged: 9 for {1,2} moves to place 3, 3 for {1,3} to place 5, 4 for {2,3} to
  // place 6, and v(N) = 12 from first to last.
  const std::string binary = "0 0 9 0 3 4 12";
  const ProgramResult a = RunNucleolus({"--no-certify", "-"}, lex);
  const ProgramResult b = RunNucleolus({"--no-certify", "--order", "binary", "-"}, binary);
  EXPECT_EQ(a.Status, 0) << a.Err;
  EXPECT_EQ(a.Out, b.Out);
  // Checked by hand: {1,2} has excess 9 - 10.5 = -1.5 and {3} has 0 - 1.5 = -1.5, the first level;
  // {1,3} and {2,3} have 3 - 6.25 and 4 - 7.25, both -3.25, the second.
  EXPECT_NE(a.Out.find("x_1 = 4.75\nx_2 = 5.75\nx_3 = 1.5\nlevels: -1.5 -3.25\nLPs: 2\n"),
            std::string::npos)
      << a.Out;

  // v({3}) = 5 binds: x_3 = 5 on the imputation set; the prenucleolus splits equally.
  const std::string bound = "10 0 9 9 0 9 5";  // lex: N, {1}, {1,2}, {1,3}, {2}, {2,3}, {3}
  const ProgramResult imputation = RunNucleolus({"--no-certify", "--json", "-"}, bound);
  const ProgramResult pre = RunNucleolus({"--no-certify", "--json", "--prenucleolus", "-"}, bound);
  const nlohmann::json x = nlohmann::json::parse(imputation.Out)["nucleolus"];
  const nlohmann::json y = nlohmann::json::parse(pre.Out)["nucleolus"];
  EXPECT_EQ(x, nlohmann::json::parse("[2.5, 2.5, 5.0]")) << imputation.Out;
  // At equal shares each pair has excess 9 - 20/3 = 7/3, more than the 5 - 10/3 = 5/3 of player 3
  // alone, so the pairs decide and x_3 falls below v({3}) = 5.
  EXPECT_NEAR(y[2].get<double>(), 10.0 / 3.0, 1e-12) << pre.Out;
}

// Keeps the payoffs as text, in the order printed; the + 2 skips the "= " before the number.
std::vector<std::string> Printed(const std::string& out) {
  std::vector<std::string> x;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("x_", 0) == 0) x.push_back(line.substr(line.find('=') + 2));
  return x;
}

// Within the digits the other programs print (8 for dunmerel, 7 for karvos).
void ExpectAgreement(const std::vector<std::string>& theirs, const std::vector<std::string>& ours,
                     double tolerance) {
  // The lengths must match before the loop indexes both lists. The assertion leaves only this
  // helper, so the caller goes on to its next game.
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i)
    EXPECT_NEAR(std::stod(ours[i]), std::stod(theirs[i]), tolerance) << "player " << i + 1;
}

TEST(Program, AgreesWithDunmerelAndKarvos) {
  for (const std::string& game : {Published("t1n10j3.txt"), Published("t4n10j7.txt"),
                                  Published("t3n10j12.txt"), Example("dunmerel-general.txt")}) {
    SCOPED_TRACE(game);
    // dunmerel is driven through its standard input: a first line, "n" for these general games and
    // "j" for the voting games below, then the path of the file.
    const testsupport::ProgramRun theirs = testsupport::RunProgram(DUNMEREL_BINARY, "n\n" + game + "\n\n");
    const ProgramResult ours = RunNucleolus({"--no-certify", game});
    ExpectAgreement(testsupport::PrintedNucleolus(theirs.output), Printed(ours.Out), 1e-7);
  }
  for (const std::string& game : {Example("dunmerel-voting.txt"), Example("karvos-seven-players.txt"),
                                  Example("karvos-dummy.txt")}) {
    SCOPED_TRACE(game);
    const testsupport::ProgramRun dunmerel = testsupport::RunProgram(DUNMEREL_BINARY, "j\n" + game + "\n\n");
    // karvos is asked only about the voting games, and its input starts directly with the path.
    const testsupport::ProgramRun karvos = testsupport::RunProgram(KARVOS_BINARY, game + "\n\n");
    const ProgramResult ours = RunNucleolus({"--voting", "--no-certify", game});
    ExpectAgreement(testsupport::PrintedNucleolus(dunmerel.output), Printed(ours.Out), 1e-7);
    ExpectAgreement(testsupport::PrintedNucleolus(karvos.output), Printed(ours.Out), 1e-6);
  }
}

}  // namespace
