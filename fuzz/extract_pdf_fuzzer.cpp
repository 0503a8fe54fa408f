// Any bytes read as a PDF: the reader gives a text or an error, never a crash.
// Pages without text are not read as scans here: recognition takes seconds a
// page, and what it reads is a rendered image, not the file's own structures.
#include "extract/extract.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kestrova::extract::ScanOptions scans;
    scans.read = kestrova::extract::ScanOptions::Read::No;
    (void)kestrova::extract::extractPDFDocument({ reinterpret_cast<const char*>(data), size }, scans);
    return 0;
}
