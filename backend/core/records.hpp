#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrova {

// The records that cross between the page and the backend. Written with every
// key, in the order below; read with missing keys left empty and unknown keys
// ignored.

struct Template {
    std::string File;
    std::string Label;
    std::string Preview;
};

struct GenerateRequest {
    std::string UserData;
    std::string Instruction;
    std::string GoalJob;
    std::string TemplateName;
    bool WithPhoto = false;
    std::string PhotoPath;
};

struct GenerateResult {
    bool Success = false;
    std::string Message;
    std::string OutputDir;
    // What the check of a compiled CV found against the user's data (missing
    // facts, sample text of the template, possible inventions); empty when
    // nothing, and on failure.
    std::vector<std::string> Warnings;
    // True when the user stopped the generation; Message then says so.
    bool Cancelled = false;
    // The new PDF on success, else empty.
    std::string PdfPath;
};

struct AppStatus {
    bool APIReady = false;
    bool LatexReady = false;
    std::string APIKeyMask;
    // Empty while LaTeX compiles inside its sandbox; otherwise one sentence
    // saying what protection is missing on this system.
    std::string SandboxNote;
};

// Where the latest extraction stands: the path it reads, the scanned page it
// is reading (page n of N; both 0 while no scan is being read), and, once it
// has ended, whether its text was read from a scan.
struct ImportProgress {
    std::string Path;
    int ScanPage = 0;
    int ScanPages = 0;
    bool ReadFromScan = false;
};

// nlohmann's ordered_json keeps the keys in the order they are written.
using Json = nlohmann::ordered_json;

void to_json(Json& json, const Template& value);
void from_json(const Json& json, Template& value);
void to_json(Json& json, const GenerateRequest& value);
void from_json(const Json& json, GenerateRequest& value);
void to_json(Json& json, const GenerateResult& value);
void from_json(const Json& json, GenerateResult& value);
void to_json(Json& json, const AppStatus& value);
void to_json(Json& json, const ImportProgress& value);
void from_json(const Json& json, AppStatus& value);

// Compact JSON text in which each invalid UTF-8 byte of a string is written as U+FFFD.
std::string dumpJson(const Json& json);

} // namespace kestrova
