#pragma once

#include "core/error.hpp"

#include <string>

namespace kestrova {

// A private folder (mode 0700) in the system's temporary folder, removed with
// everything in it when the object goes away.
class ScratchFolder {
public:
    // `prefix` starts the folder's name, such as "kestrova-compile".
    static Result<ScratchFolder> create(const std::string& prefix);
    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder();

    const std::string& path() const { return m_path; }

private:
    explicit ScratchFolder(std::string path) : m_path(std::move(path)) { }
    std::string m_path;
};

// The last `maxBytes` bytes of a regular file (all of it when smaller).
Result<std::string> readFileTail(const std::string& path, std::size_t maxBytes);

} // namespace kestrova
