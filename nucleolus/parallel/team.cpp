#include "parallel/team.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "parallel/gmp_memory.hpp"

namespace nucleolus::parallel {

int Cores() {
  static const int cores = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int count = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    if (count <= 0) count = omp_get_num_procs();
    return std::max(1, count);
  }();
  return cores;
}

int Requested() { return std::max(1, omp_get_max_threads()); }

namespace {

// How long a count of the free cores is used before it is read again.
constexpr auto kFreeCoresInterval = std::chrono::milliseconds(50);

// The tasks that are running or ready to run now, over the whole system (the fourth field
// of /proc/loadavg, "running/total"); 0 when it cannot be read.
// The start of a small file of /proc into text, NUL-terminated; false when unreadable.
bool ReadProcFile(const char* path, char (&text)[128]) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return false;
  text[got] = '\0';
  return true;
}

int RunnableTasks() {
  char text[128];
  if (!ReadProcFile("/proc/loadavg", text)) return 0;
  // "0.50 0.40 0.30 3/456 7890"
  const char* slash = std::strchr(text, '/');
  if (slash == nullptr) return 0;
  const char* p = slash;
  while (p > text && p[-1] >= '0' && p[-1] <= '9') --p;
  return std::atoi(p);
}

// The threads of this process that are running or ready to run now (state R in
// /proc/self/task/*/stat), the calling one among them; 1 when they cannot be read. A team
// that has just ended a pass is still on its cores for some microseconds as it goes to
// sleep: counted among the system's runnable tasks, it would make the next team small.
// (Solves on several threads of one process count each other's teams as their own too.)
int OwnRunnableThreads() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 1;
  int running = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char path[32 + sizeof entry->d_name];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", entry->d_name);
    char text[128];
    if (!ReadProcFile(path, text)) continue;
    // "tid (name) S ...": the name may hold spaces and parentheses; the state follows the last ')'.
    const char* close = std::strrchr(text, ')');
    if (close != nullptr && close[1] == ' ' && close[2] == 'R') ++running;
  }
  closedir(tasks);
  return std::max(1, running);
}

// Address space a thread of the team takes: its stack and the heap arena the C library
// reserves for it at its first allocation (64 MB on 64-bit systems).
constexpr std::uint64_t kThreadAddressSpace = (8 + 64) << 20;

// The process's address space in use (the first field of /proc/self/statm, in pages); 0
// when it cannot be read.
std::uint64_t AddressSpaceInUse() {
  char text[128];
  if (!ReadProcFile("/proc/self/statm", text)) return 0;
  return std::strtoull(text, nullptr, 10) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

int AddressSpaceThreads() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return Cores();
  const std::uint64_t used = AddressSpaceInUse();
  const std::uint64_t room = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
  // Half the room at most: the work itself needs the rest.
  return static_cast<int>(std::clamp<std::uint64_t>(room / 2 / kThreadAddressSpace, 1,
                                                    static_cast<std::uint64_t>(Cores())));
}

namespace {

// A reading of the machine kept for kFreeCoresInterval: the passes ask for their team often,
// and the files behind these readings need not be read each time.
struct Reading {
  std::atomic<std::chrono::steady_clock::rep> ReadAt{0};
  std::atomic<int> Value{0};
};

template <class Read>
int Refreshed(Reading& reading, Read read) {
  using Clock = std::chrono::steady_clock;
  const Clock::rep now = Clock::now().time_since_epoch().count();
  const Clock::rep last = reading.ReadAt.load(std::memory_order_relaxed);
  if (last == 0 || now - last > std::chrono::duration_cast<Clock::duration>(kFreeCoresInterval).count()) {
    reading.ReadAt.store(now, std::memory_order_relaxed);
    reading.Value.store(read(), std::memory_order_relaxed);
  }
  return reading.Value.load(std::memory_order_relaxed);
}

int RecentAddressSpaceThreads() {
  static Reading reading;
  return Refreshed(reading, AddressSpaceThreads);
}

}  // namespace

int FreeCores() {
  static Reading reading;
  return Refreshed(reading, [] {
    // This process's own runnable threads are not others: this one, and those of a team
    // still going to sleep after a pass.
    const int others = std::max(0, RunnableTasks() - OwnRunnableThreads());
    // At least 2: on a machine with more tasks than cores each thread gets its share of
    // a core, and 2 threads then ran 2-3 times faster than 1 (and than 4 or more).
    const int byLoad = std::clamp(Cores() - others, std::min(2, Cores()), Cores());
    return std::min(byLoad, RecentAddressSpaceThreads());
  });
}

int Team() {
  // A count the environment names is kept (up to the cores); the default follows the load.
  static const bool named = std::getenv("OMP_NUM_THREADS") != nullptr;
  return std::min(Requested(), named ? std::min(Cores(), RecentAddressSpaceThreads()) : FreeCores());
}

int TeamFor(std::uint64_t work, std::uint64_t perThread) {
  // Inside a team's region a nested one runs on its own thread: sizing work for more (the
  // lifting's inverse, the products' chunks) would only add to that thread's share.
  if (omp_in_parallel()) return 1;
  const std::uint64_t wanted = std::max<std::uint64_t>(1, work / std::max<std::uint64_t>(1, perThread));
  return static_cast<int>(std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(Team())));
}

void Prepare() { PrepareGmpMemory(); }

void Failure::Keep(std::exception_ptr failure) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!first_) first_ = failure;
  failed_.store(true, std::memory_order_relaxed);
}

void Failure::Rethrow() {
  if (first_) std::rethrow_exception(first_);
  CheckMemory();
}

void Failure::CheckMemory() {
  if (GmpMemoryRanShort()) throw std::bad_alloc();
}

}  // namespace nucleolus::parallel
