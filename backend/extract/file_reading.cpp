#include "extract/file_reading.hpp"

#include "extract/extract.hpp"

#include "core/file_io.hpp"

#include <cstdint>
#include <sys/stat.h>

namespace kestrova::extract {

Result<std::string> readImportedFile(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
        && static_cast<std::uintmax_t>(status.st_size) > maxFileBytes)
        return fail("file is larger than the limit of " + std::to_string(maxFileBytes) + " bytes");
    // The read itself is bounded too: the file may grow in the meantime.
    return readWholeFile(path, maxFileBytes);
}

} // namespace kestrova::extract
