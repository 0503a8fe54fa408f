/*
 * Test helpers for the extraction tests. A TempFolder makes a fresh folder with mkdtemp and
 * removes it recursively when the object goes. file gives a path inside that folder, and write
 * creates any parent folders the name needs before writing. fixture points into the source tree,
 * and openDescriptorCount counts the process's open descriptors.
 */
#include "temp_folder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kestrova::test {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-extract-XXXXXX").string();
    // mkdtemp fills in the six X's of the pattern in place, so the pattern sits in a mutable
    // string that then becomes the folder's path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::file(std::string_view name) const
{
    return m_path + "/" + std::string(name);
}

std::string TempFolder::write(std::string_view name, std::string_view data) const
{
    const std::string target = file(name);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::ofstream out(target, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + target);
    return target;
}

std::string fixture(std::string_view name)
{
    return std::string(KESTROVA_SOURCE_DIR) + "/backend/tests/extract/fixtures/" + std::string(name);
}

int openDescriptorCount()
{
    int count = 0;
    // Each entry of /proc/self/fd is one open descriptor, so this relies on procfs being mounted.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace kestrova::test
