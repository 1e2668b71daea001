#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "front_end.hpp"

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

int main(int argc, char** argv) {
  // With standard output closed the first file opened would take its descriptor.
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
    std::cerr << "nucleolus: cannot write the output: standard output is closed\n";
    return nucleolus::kExitWriteFailed;
  }
  return nucleolus::RunProgram(argc, argv, std::cout, std::cerr);
}
