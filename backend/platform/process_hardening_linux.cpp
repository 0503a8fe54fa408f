/*
 * Zeroes both the soft and hard core-file size limits, then clears the process's dumpable flag.
 */
#include "platform/process_hardening.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace kestrova::platform {

void protectProcessMemory()
{
    const rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace kestrova::platform
