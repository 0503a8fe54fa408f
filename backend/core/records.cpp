/*
 * Converts the page/backend records to and from nlohmann ordered JSON. The to_json and from_json
 * overloads are found by the library's argument-dependent lookup, so Json(value) and json.get<T>()
 * use them. Each writer replaces the JSON with an object holding every field. Each reader checks
 * that it got an object and fills fields through the helpers, which leave a field alone when its
 * key is absent or null and throw std::invalid_argument when the type is wrong. ImportProgress is
 * only written.
 */
#include "core/records.hpp"

#include <stdexcept>

namespace kestrova {

namespace {

// A missing or null key leaves the field as it is; a key of another type is an error.
void readText(const Json& json, const char* key, std::string& field)
{
    // Helpers shared by every reader, each taking a key and the field it fills.
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return;
    if (!it->is_string())
        throw std::invalid_argument(std::string("field '") + key + "' must be a string");
    // Only a string value reaches this line, so get cannot fail here.
    field = it->get<std::string>();
}

void readBool(const Json& json, const char* key, bool& field)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return;
    if (!it->is_boolean())
        throw std::invalid_argument(std::string("field '") + key + "' must be a boolean");
    field = it->get<bool>();
}

// Only a JSON array of strings is accepted; a number or object in place of the array is an error
// too.
void readTextList(const Json& json, const char* key, std::vector<std::string>& field)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return;
    if (!it->is_array())
        throw std::invalid_argument(std::string("field '") + key + "' must be an array of strings");
    // Collected into a local list so that a bad element, such as the 2 in ["a", 2], leaves the
    // field as it was.
    std::vector<std::string> items;
    for (const auto& item : *it) {
        if (!item.is_string())
            throw std::invalid_argument(std::string("field '") + key + "' must be an array of strings");
        items.push_back(item.get<std::string>());
    }
    field = std::move(items);
}

// The name of the record starts the message, as in "Template must be a JSON object".
void requireObject(const Json& json, const char* record)
{
    if (!json.is_object())
        throw std::invalid_argument(std::string(record) + " must be a JSON object");
}

} // namespace

// Assigning an object first drops whatever `json` held before.
void to_json(Json& json, const Template& value)
{
    json = Json::object();
    json["file"] = value.File;
    json["label"] = value.Label;
    json["preview"] = value.Preview;
}

// Reads into an existing value, so fields whose keys are missing keep their earlier contents.
void from_json(const Json& json, Template& value)
{
    requireObject(json, "Template");
    readText(json, "file", value.File);
    readText(json, "label", value.Label);
    readText(json, "preview", value.Preview);
}

void to_json(Json& json, const GenerateRequest& value)
{
    json = Json::object();
    json["userData"] = value.UserData;
    json["instruction"] = value.Instruction;
    json["goalJob"] = value.GoalJob;
    json["templateName"] = value.TemplateName;
    json["withPhoto"] = value.WithPhoto;
    json["photoPath"] = value.PhotoPath;
}

void from_json(const Json& json, GenerateRequest& value)
{
    requireObject(json, "GenerateRequest");
    readText(json, "userData", value.UserData);
    readText(json, "instruction", value.Instruction);
    readText(json, "goalJob", value.GoalJob);
    readText(json, "templateName", value.TemplateName);
    readBool(json, "withPhoto", value.WithPhoto);
    readText(json, "photoPath", value.PhotoPath);
}

void to_json(Json& json, const GenerateResult& value)
{
    json = Json::object();
    json["success"] = value.Success;
    json["message"] = value.Message;
    json["outputDir"] = value.OutputDir;
    json["warnings"] = value.Warnings;
    json["cancelled"] = value.Cancelled;
    json["pdfPath"] = value.PdfPath;
}

// The warnings array is read whole; a bad element leaves Warnings unchanged.
void from_json(const Json& json, GenerateResult& value)
{
    requireObject(json, "GenerateResult");
    readBool(json, "success", value.Success);
    readText(json, "message", value.Message);
    readText(json, "outputDir", value.OutputDir);
    readTextList(json, "warnings", value.Warnings);
    readBool(json, "cancelled", value.Cancelled);
    readText(json, "pdfPath", value.PdfPath);
}

void to_json(Json& json, const AppStatus& value)
{
    json = Json::object();
    json["apiReady"] = value.APIReady;
    json["latexReady"] = value.LatexReady;
    json["apiKeyMask"] = value.APIKeyMask;
    json["sandboxNote"] = value.SandboxNote;
}

void from_json(const Json& json, AppStatus& value)
{
    requireObject(json, "AppStatus");
    readBool(json, "apiReady", value.APIReady);
    readBool(json, "latexReady", value.LatexReady);
    readText(json, "apiKeyMask", value.APIKeyMask);
    readText(json, "sandboxNote", value.SandboxNote);
}

// Has no from_json counterpart, so it can be sent but not read back.
void to_json(Json& json, const ImportProgress& value)
{
    json = Json::object();
    json["path"] = value.Path;
    json["scanPage"] = value.ScanPage;
    json["scanPages"] = value.ScanPages;
    json["readFromScan"] = value.ReadFromScan;
}

// Indent -1 gives compact text and ensure_ascii false keeps non-ASCII characters as UTF-8; invalid
// bytes become U+FFFD instead of making dump throw.
std::string dumpJson(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace kestrova
