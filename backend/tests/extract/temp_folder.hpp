#pragma once

#include <string>
#include <string_view>

namespace kestrova::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // The path of `name` inside the folder.
    std::string file(std::string_view name) const;
    // Writes `data` to `name` inside the folder and gives its path.
    std::string write(std::string_view name, std::string_view data) const;

private:
    std::string m_path;
};

// A fixture file of these tests.
std::string fixture(std::string_view name);

// The number of file descriptors this process holds open.
int openDescriptorCount();

} // namespace kestrova::test
