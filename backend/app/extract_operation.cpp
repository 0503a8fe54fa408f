#include "app/app.hpp"

#include "extract/extract.hpp"

namespace kestrova {

Result<std::string> App::ExtractFileText(const std::string& path)
{
    // The page sends the path its file dialog returned; an empty one means
    // nothing was chosen, and the file system is not asked.
    if (path.empty())
        return fail("no file selected");
    // The system would read the path only up to the byte, which is not the
    // file whose extension was checked.
    if (path.find('\0') != std::string::npos)
        return fail("the file path holds a null byte");
    return extract::ExtractText(path);
}

} // namespace kestrova
