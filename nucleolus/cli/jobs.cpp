#include "jobs.hpp"

#include <omp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "file_list.hpp"
#include "game_file.hpp"
#include "progress.hpp"

namespace nucleolus {
namespace {

// Files handed to a worker ahead of the one it runs: the next is there the moment it ends.
constexpr int kFilesAhead = 2;

// One file's run, as the parent prints it.
struct FileOutput {
  int Status = kExitSolved;
  std::string Out, Err;
};

// What a worker sends back for a file: this header, then Out's and Err's bytes.
struct ResultHeader {
  std::uint64_t File = 0;
  std::int32_t Status = 0;
  std::uint64_t OutBytes = 0, ErrBytes = 0;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// false at the end of the pipe (the other side is gone) before `size` bytes.
bool ReadAll(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A worker: runs the files whose indices come on `tasks`, sends each output on `results`,
// until `tasks` ends.
[[noreturn]] void ServeFiles(const ProgramOptions& options, int tasks, int results, int threads) {
  if (threads > 0) omp_set_num_threads(threads);
  std::uint64_t file = 0;
  while (ReadAll(tasks, &file, sizeof file)) {
    std::ostringstream out, err;
    const int status = RunFile(options, options.Files[file], out, err, false);
    const std::string o = out.str(), e = err.str();
    const ResultHeader header{file, status, o.size(), e.size()};
    if (!WriteAll(results, &header, sizeof header) || !WriteAll(results, o.data(), o.size()) ||
        !WriteAll(results, e.data(), e.size()))
      break;
  }
  std::_Exit(0);
}

struct Worker {
  pid_t Pid = -1;
  int Tasks = -1;                   // the parent's end of the pipe of file indices
  int Results = -1;                 // the parent's end of the pipe of outputs
  std::deque<std::uint64_t> Given;  // files handed to it, not yet back, in order
};

class Workers {
 public:
  Workers(const ProgramOptions& options, int threads) : options_(options), threads_(threads) {}
  ~Workers() {
    for (Worker& w : all_) Stop(w, SIGTERM);
  }

  // A new worker process; false when none could start.
  bool Start() {
    int tasks[2], results[2];
    if (pipe(tasks) != 0) return false;
    if (pipe(results) != 0) {
      close(tasks[0]);
      close(tasks[1]);
      return false;
    }
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = fork();
    if (pid == 0) {
      // Another worker's pipes held open here would keep it from seeing its end.
      for (const Worker& w : all_) {
        if (w.Pid < 0) continue;
        close(w.Tasks);
        close(w.Results);
      }
      close(tasks[1]);
      close(results[0]);
      ServeFiles(options_, tasks[0], results[1], threads_);
    }
    close(tasks[0]);
    close(results[1]);
    if (pid < 0) {
      close(tasks[1]);
      close(results[0]);
      return false;
    }
    all_.push_back({pid, tasks[1], results[0], {}});
    return true;
  }

  std::vector<Worker>& All() { return all_; }

  // Ends a worker: its pipe of tasks closed (it ends after its file), or a signal.
  static std::string Stop(Worker& w, int signal) {
    if (w.Pid < 0) return "";
    close(w.Tasks);
    close(w.Results);
    w.Tasks = w.Results = -1;
    if (signal != 0) kill(w.Pid, signal);
    int status = 0;
    while (waitpid(w.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    w.Pid = -1;
    if (WIFSIGNALED(status))
      return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
  }

 private:
  const ProgramOptions& options_;
  int threads_;
  std::vector<Worker> all_;
};

// The next output of worker w; false when it died instead.
bool Receive(Worker& w, std::uint64_t& file, FileOutput& output) {
  ResultHeader header;
  if (!ReadAll(w.Results, &header, sizeof header)) return false;
  output.Status = header.Status;
  output.Out.resize(header.OutBytes);
  output.Err.resize(header.ErrBytes);
  if (!ReadAll(w.Results, output.Out.data(), output.Out.size()) ||
      !ReadAll(w.Results, output.Err.data(), output.Err.size()))
    return false;
  file = header.File;
  return true;
}

// What a file whose worker died prints.
FileOutput DiedOutput(const ProgramOptions& options, const std::string& file,
                      const std::string& how) {
  const std::string message = "its worker process ended (" + how + ")";
  FileOutput output;
  output.Status = kExitOutOfMemory;
  output.Err = "nucleolus: " + common::EscapeForMessage(file) + ": " + message + '\n';
  if (options.Json) output.Out = JsonErrorLine(file, message, kExitOutOfMemory) + '\n';
  return output;
}

// Prints the outputs as they complete, in input order; false when out failed.
class OrderedPrinter {
 public:
  OrderedPrinter(const ProgramOptions& options, std::ostream& out, std::ostream& err, bool progress)
      : out_(out),
        err_(err),
        line_(err, options.Files.size(), progress),
        outIsTerminal_(isatty(STDOUT_FILENO) == 1) {}

  bool Add(std::uint64_t file, FileOutput output) {
    status_ = std::max(status_, output.Status);
    waiting_.emplace(file, std::move(output));
    for (auto next = waiting_.find(printed_); next != waiting_.end();
         next = waiting_.find(printed_)) {
      const FileOutput& o = next->second;
      if (!o.Err.empty() || (outIsTerminal_ && !o.Out.empty())) line_.Clear();
      err_ << o.Err << std::flush;
      errno = 0;
      out_ << o.Out << std::flush;
      if (!out_) {
        line_.Clear();
        err_ << WriteFailure(errno);
        status_ = std::max(status_, kExitWriteFailed);
        return false;
      }
      waiting_.erase(next);
      line_.Done(++printed_);
    }
    return true;
  }
  int Status() const { return status_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  BatchProgress line_;
  bool outIsTerminal_;
  std::map<std::uint64_t, FileOutput> waiting_;  // done, behind a file still running
  std::uint64_t printed_ = 0;
  int status_ = kExitSolved;
};

}  // namespace

bool ReadFileList(const std::string& from, std::vector<std::string>& files, std::ostream& err) {
  std::ifstream opened;
  if (from != "-") {
    opened.open(from, std::ios::binary);
    if (!opened) {
      err << "nucleolus: cannot read the file list " << common::EscapeForMessage(from) << ": "
          << std::strerror(errno) << '\n';
      return false;
    }
  }
  if (!ReadFileNames(from == "-" ? std::cin : opened, files)) {
    err << "nucleolus: cannot read the file list " << common::EscapeForMessage(from) << '\n';
    return false;
  }
  return true;
}

int UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int RunFilesInProcesses(const ProgramOptions& options, std::ostream& out, std::ostream& err,
                        bool progress) {
  const std::size_t count = options.Files.size();
  const int jobs = static_cast<int>(std::min<std::size_t>(options.Jobs, count));
  // The user's OMP_NUM_THREADS stands; else the cores are shared out.
  const int threads =
      std::getenv("OMP_NUM_THREADS") ? 0 : std::max(1, UsableCores() / std::max(1, jobs));
  // A worker that died makes its pipe's writes fail, not the program end.
  signal(SIGPIPE, SIG_IGN);
  Workers workers(options, threads);
  OrderedPrinter printer(options, out, err, progress);
  std::uint64_t next = 0;           // the next file not yet handed out
  std::deque<std::uint64_t> again;  // handed to a worker that died before it began them
  const auto handOut = [&](Worker& w) {
    while (static_cast<int>(w.Given.size()) < kFilesAhead && (!again.empty() || next < count)) {
      std::uint64_t file = next;
      if (!again.empty()) {
        file = again.front();
        again.pop_front();
      } else {
        ++next;
      }
      w.Given.push_back(file);
      if (!WriteAll(w.Tasks, &file, sizeof file)) return;  // it died: seen on its results
    }
  };
  for (int k = 0; k < jobs; ++k) {
    if (!workers.Start()) break;
  }
  if (workers.All().empty()) {
    err << "nucleolus: cannot start a worker process: " << std::strerror(errno) << '\n';
    return kExitOutOfMemory;
  }
  for (Worker& w : workers.All()) handOut(w);
  for (;;) {
    std::vector<pollfd> polled;
    std::vector<std::size_t> which;
    for (std::size_t k = 0; k < workers.All().size(); ++k) {
      const Worker& w = workers.All()[k];
      if (w.Pid >= 0 && !w.Given.empty()) {
        polled.push_back({w.Results, POLLIN, 0});
        which.push_back(k);
      }
    }
    if (polled.empty()) break;
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      err << "nucleolus: cannot wait for the worker processes: " << std::strerror(errno) << '\n';
      return std::max(printer.Status(), kExitOutOfMemory);
    }
    for (std::size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      Worker& w = workers.All()[which[p]];
      std::uint64_t file = 0;
      FileOutput output;
      if (Receive(w, file, output)) {
        w.Given.pop_front();
        if (!printer.Add(file, std::move(output))) return printer.Status();
        handOut(w);
        continue;
      }
      // It died in its first file; the others it held go to the next worker, a new one.
      const std::string how = Workers::Stop(w, 0);
      const std::uint64_t lost = w.Given.front();
      w.Given.pop_front();
      again.insert(again.begin(), w.Given.begin(), w.Given.end());
      w.Given.clear();
      if (!printer.Add(lost, DiedOutput(options, options.Files[lost], how)))
        return printer.Status();
      if (workers.Start()) {
        handOut(workers.All().back());
      } else if (std::none_of(workers.All().begin(), workers.All().end(),
                              [](const Worker& v) { return v.Pid >= 0; })) {
        err << "nucleolus: cannot start a worker process: " << std::strerror(errno) << '\n';
        return std::max(printer.Status(), kExitOutOfMemory);
      }
    }
    // A worker with nothing left ends; one that died leaves its files to the others.
    for (Worker& w : workers.All()) {
      if (w.Pid >= 0 && w.Given.empty()) handOut(w);
      if (w.Pid >= 0 && w.Given.empty() && again.empty() && next == count) Workers::Stop(w, 0);
    }
  }
  return printer.Status();
}

}  // namespace nucleolus
