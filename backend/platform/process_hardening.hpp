#pragma once

namespace kestrova::platform {

// Keeps the process's memory, which holds the API key, out of core dumps and
// away from other processes of the same user (no dump, no ptrace attach).
// Called first thing by both programs.
void protectProcessMemory();

} // namespace kestrova::platform
