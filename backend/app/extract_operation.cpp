#include "app/app.hpp"

#include "extract/extract.hpp"

namespace kestrova {

Result<std::string> App::ExtractFileText(const std::string& path)
{
    // The page sends the path its file dialog returned; an empty one means
    // nothing was chosen, and the file system is not asked.
    if (path.empty())
        return fail("no file selected");
    return extract::ExtractText(path);
}

} // namespace kestrova
