// Window modules that do not fit the program, one per build: the program must refuse each in one line.
#include <cstdlib>

#include "WindowStart.h"

namespace {

int crash(const KestravaWindowStart *)
{
    // Never reached when the program refuses the module first.
    std::abort();
}

} // namespace

#if defined(KESTRAVA_BAD_MODULE_OTHER_VERSION)
// A module built for another version of the interface.
extern "C" __attribute__((visibility("default")))
const KestravaWindowInterface kestrava_window_interface{KestravaWindowInterfaceVersion + 1, crash};
#elif defined(KESTRAVA_BAD_MODULE_FUNCTION)
// The interface's name on a function, not the structure.
extern "C" __attribute__((visibility("default"))) int kestrava_window_interface(const KestravaWindowStart *start)
{
    return crash(start);
}
#elif defined(KESTRAVA_BAD_MODULE_OLD_ENTRY)
// The entry point of the interface before it had a version.
extern "C" __attribute__((visibility("default"))) int kestrava_window_main(const KestravaWindowStart *start)
{
    return crash(start);
}
#endif
