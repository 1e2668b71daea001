// GMP's memory functions. GMP's own end the process when an allocation fails; these let a
// solve end with std::bad_alloc instead (exit 5 in the program, MemoryError in Python).
//
// Throwing from inside a GMP call is a last resort: GMP's frames have unwind tables on this
// platform, but GMP does not expect it, and its temporaries of that call are lost. So a
// failed allocation first frees a reserve held for this purpose and tries again; when that
// succeeds the GMP call completes normally, a flag is set, and the solve's own code throws
// std::bad_alloc at its next check (the end of a parallel region's piece of work, or the
// end of the region). Only when the reserve is spent, or too small for the request, does
// the allocation function throw.
#pragma once

namespace nucleolus::parallel {

// Installs the functions (once) and holds the reserve again if an earlier solve spent it.
void PrepareGmpMemory();

// Whether an allocation has drawn on the reserve since PrepareGmpMemory; clears the flag.
bool GmpMemoryRanShort();

}  // namespace nucleolus::parallel
