/*
 * Runs commands through popen and collects their output and exit status, with helpers that quote
 * arguments and prepare printed text for comparison. popen gives a single direction, here reading,
 * so program input and the shell's standard error go through scratch files. Those files live in
 * one directory per process, created on first use.
 */
#include "run_program.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace {

// One directory per test process, removed with everything in it when the process ends.
class ScratchDirectory {
 public:
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern then
  // holds the real path.
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nucleolus-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& TempDirectory() {
  static const ScratchDirectory dir;
  return dir.Path();
}

}  // namespace

// A name used twice overwrites the earlier file, which is why RunProgram and RunShell add a serial
// number to theirs.
std::string WriteTempFile(const std::string& name, const std::string& text) {
  const std::filesystem::path path = TempDirectory() / name;
  std::ofstream file(path, std::ios::binary);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path.string());
  return path.string();
}

ProgramRun RunProgram(const std::string& binary, const std::string& input, int timeoutSeconds) {
  return RunProgram(binary, {}, input, timeoutSeconds);
}

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& input, int timeoutSeconds) {
  static int serial = 0;
  const std::string inputPath =
      WriteTempFile("stdin-" + std::to_string(getpid()) + "-" + std::to_string(++serial), input);
  std::string command = "timeout -s KILL " + std::to_string(timeoutSeconds) + " " + ShellQuote(binary);
  for (const std::string& arg : args) {
    command += ' ';
    command += ShellQuote(arg);
  }
  command += " < " + ShellQuote(inputPath);
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start " + binary);
  ProgramRun run;
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
  const int status = pclose(pipe);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // 128 + 9 is how a shell reports death by SIGKILL; 124 is the status timeout itself uses for an
  // expired run. A program that exits with 137 of its own accord is also reported as 124.
  if (run.exitStatus == 128 + 9) run.exitStatus = 124;  // killed by timeout
  std::filesystem::remove(inputPath);
  return run;
}

// Each run of digits becomes one #, so 9.50 and 12.345 both turn into #.# and differing widths do
// not matter. A date line is masked only if it holds a time such as 12:30:05; the label before it
// stays.
std::string MaskClockLines(const std::string& output) {
  static const std::regex dateLine(R"(^(DATUM-ST(ART|OP) +: ).*\d\d?:\d\d:\d\d.*$)");
  static const std::regex digits(R"(\d+)");
  std::istringstream lines(output);
  std::string masked, line;
  while (std::getline(lines, line)) {
    if (line.rfind("ZEITAUFWAND", 0) == 0) {
      line = std::regex_replace(line, digits, "#");
    } else if (line.rfind("DATUM-ST", 0) == 0) {
      line = std::regex_replace(line, dateLine, "$1<DATUM>");
    }
    masked += line;
    // getline reaches end of file on a last line without a newline, so none is added and the
    // output keeps its original ending.
    if (!lines.eof()) masked += '\n';
  }
  return masked;
}

std::vector<std::string> PrintedNucleolus(const std::string& output) {
  static const std::regex line(R"(Nuk?\[(\d+)\] ?= ?(-?\d+\.\d+))");
  std::vector<std::string> payoffs;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it) {
    const std::size_t player = std::stoul((*it)[1].str());
    // The index printed in the text decides the slot, not the order of appearance. A player never
    // printed before a higher one stays an empty string, and a repeated index keeps its last
    // value.
    if (payoffs.size() < player) payoffs.resize(player);
    payoffs[player - 1] = (*it)[2].str();
  }
  return payoffs;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so replacing a by aa ends instead of matching its
  // own output.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Nothing is special to the shell inside single quotes except the quote itself, which is closed,
// escaped and reopened: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ShellRun RunShell(const std::string& command) {
  static int serial = 0;
  const std::string err = WriteTempFile("shell-err-" + std::to_string(++serial), "");
  // The inner shell makes the redirection cover the whole command, including lists and pipelines,
  // rather than just its last part.
  const std::string line = "/bin/sh -c " + ShellQuote(command) + " 2> " + ShellQuote(err);
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start the shell");
  ShellRun run;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.Out.append(chunk, got);
  const int status = pclose(pipe);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read after pclose has waited for the shell, so its error output is already in the file.
  run.Err = ReadTextFile(err);
  return run;
}

}  // namespace testsupport
