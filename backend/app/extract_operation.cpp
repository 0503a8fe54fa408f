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

    {
        std::lock_guard guard(m_importLock);
        m_import = ImportProgress { path, 0, 0, false };
    }
    extract::ScanOptions scans;
    scans.progress = [this, &path](int page, int pages) {
        std::lock_guard guard(m_importLock);
        // A later extraction has started meanwhile: its progress is the one shown.
        if (m_import.Path == path)
            m_import = ImportProgress { path, page, pages, false };
    };
    auto document = extract::ExtractDocument(path, scans);

    std::lock_guard guard(m_importLock);
    if (m_import.Path == path)
        m_import = ImportProgress { path, 0, 0, document && document->readFromScan };
    if (!document)
        return fail(document.error());
    return std::move(document->text);
}

ImportProgress App::GetImportProgress() const
{
    std::lock_guard guard(m_importLock);
    return m_import;
}

} // namespace kestrova
