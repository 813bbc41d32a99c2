#pragma once

#ifdef _OPENMP
#include <omp.h>
#endif

namespace brisvane::solver {

/// The threads the next parallel region will have; 1 without OpenMP.
inline int teamSize() {
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}

/// This thread's number in its team, and the team's size; 0 and 1 outside a parallel region.
inline int threadNumber() {
#ifdef _OPENMP
    return omp_get_thread_num();
#else
    return 0;
#endif
}

inline int threadsInTeam() {
#ifdef _OPENMP
    return omp_get_num_threads();
#else
    return 1;
#endif
}

} // namespace brisvane::solver
