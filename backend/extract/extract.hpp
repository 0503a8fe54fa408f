#pragma once

#include "core/error.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Plain text out of an imported CV: PDF, DOCX, ODT or TXT, chosen by the file name's
// extension. Every call reads the file anew and closes whatever it opened.
namespace kestrova::extract {

// No file is read beyond this size, whatever its format.
inline constexpr std::size_t maxFileBytes = std::size_t { 256 } << 20;
// No XML part of a DOCX or ODT is decompressed beyond this size.
inline constexpr std::size_t maxDocumentXmlBytes = std::size_t { 64 } << 20;
// Nor all the parts of one document read together beyond this one.
inline constexpr std::size_t maxArchivePartsBytes = std::size_t { 128 } << 20;

// Pages of a PDF that carry no text but a picture are read as scans, at
// most this many of them, each within the time limit.
inline constexpr int maxScannedPages = 20;
inline constexpr std::chrono::milliseconds scannedPageTimeLimit { 30'000 };

// How a PDF's scanned pages are read. `progress` is told before each one:
// page n of N, counted among the scanned pages only.
struct ScanOptions {
    enum class Read { Yes, No };
    Read read = Read::Yes;
    std::function<void(int page, int pages)> progress;
    std::chrono::milliseconds pageTimeLimit = scannedPageTimeLimit;
};

// A document's text, and whether some of it was read from page images.
struct ExtractedText {
    std::string text;
    bool readFromScan = false;
};

// The one entry point: checks that the file exists, then hands it to the
// reader of its format.
Result<std::string> ExtractText(const std::string& path);
// The same, telling how a scan is read and whether the text came from one.
Result<ExtractedText> ExtractDocument(const std::string& path, const ScanOptions& scans);

Result<std::string> extractPDF(const std::string& path);
Result<std::string> extractDOCX(const std::string& path);
Result<std::string> extractODT(const std::string& path);
Result<std::string> extractTXT(const std::string& path);

// Every tag ("<" up to the next ">") becomes one space; the result is trimmed.
std::string stripXMLTags(std::string_view xml);

// The PDF and DOCX readers over bytes already in memory, with the same results
// and error texts as the file readers once the file has been read.
Result<std::string> extractPDFBytes(std::string_view bytes);
Result<ExtractedText> extractPDFDocument(std::string_view bytes, const ScanOptions& scans);
Result<std::string> extractDOCXBytes(std::string_view bytes);
Result<std::string> extractODTBytes(std::string_view bytes);

} // namespace kestrova::extract
