#pragma once

#include "extract/extract.hpp"

namespace kestrova::extract {

// extractPDF with the scanned pages read as ScanOptions say.
Result<ExtractedText> extractPDFFile(const std::string& path, const ScanOptions& scans);

} // namespace kestrova::extract
