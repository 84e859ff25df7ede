#include "engine/physics/step_clock.h"

#include <sys/time.h>  // before the test below: they say whether this is glibc
#include <time.h>

namespace ek {
thread_local bool stepping_without_clock = false;
}

#if defined(__linux__) && defined(__GLIBC__)

// The program's own gettimeofday comes before the C library's for every library it loads,
// Box2D's among them. Outside a step it is the C library's: the real time, in microseconds.
extern "C" int gettimeofday(struct timeval* __restrict tv, void* __restrict tz) noexcept {
    if (tz) {
        auto* zone = static_cast<struct timezone*>(tz);
        zone->tz_minuteswest = 0;
        zone->tz_dsttime = 0;
    }
    if (ek::stepping_without_clock) {
        tv->tv_sec = 0;
        tv->tv_usec = 0;
        return 0;
    }
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    return 0;
}
#endif
