#include <dlfcn.h>
#include <fcntl.h>
#include <omp.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "front_end.hpp"

// The OpenMP runtime's threads wait passively between the solve's parallel passes, unless
// the environment says otherwise: spinning, they take the cores that the serial LP between
// two passes needs (see bench/nucleolus/README.md). The runtime reads the environment once,
// as it is loaded, before any code of this program runs (a setenv from .preinit_array is
// lost: the C library sets up its environment after it), so the program starts itself again
// with the variable set. Should that fail, it runs on with the runtime's default.
namespace {
void WaitPassively(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr) return;
  if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
  execv("/proc/self/exe", argv);
}
}  // namespace

// libgomp ends the process with its own message and status 1 when a thread of a parallel
// region cannot start (a memory limit, a thread limit). This program's own pthread_create
// comes first in the symbol lookup, so such a failure is reported as out of memory instead.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (create == nullptr) return EAGAIN;
  const int error = create(thread, attributes, start, argument);
  if (error != 0) {
    Dl_info caller;
    if (dladdr(__builtin_return_address(0), &caller) != 0 && caller.dli_fname != nullptr &&
        std::strstr(caller.dli_fname, "libgomp") != nullptr) {
      nucleolus::ThreadStartFailed(error);
    }
  }
  return error;
}

namespace {

// A team larger than the cores the process may run on only costs (OMP_NUM_THREADS=100000
// once ended in a crash inside the runtime): capped there, and said once.
void CapThreads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : omp_get_num_procs();
  const int requested = omp_get_max_threads();
  if (cores < 1 || requested <= cores) return;
  std::cerr << "nucleolus: note: OMP_NUM_THREADS asks for " << requested << " threads; using " << cores
            << ", the cores this process may run on\n";
  omp_set_num_threads(cores);
}

}  // namespace

int main(int argc, char** argv) {
  WaitPassively(argv);
  // With standard output closed the first file opened would take its descriptor.
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
    std::cerr << "nucleolus: cannot write the output: standard output is closed\n";
    return nucleolus::kExitWriteFailed;
  }
  CapThreads();
  return nucleolus::RunProgram(argc, argv, std::cout, std::cerr);
}
