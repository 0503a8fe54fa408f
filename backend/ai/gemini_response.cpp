/*
 * Decodes a generateContent answer into GeminiResponse by walking the parsed JSON by hand, and
 * encodes the request body for one prompt. Each reader leaves its field at its default when the
 * member is absent or null. A member of another type fails with a dotted path, such as
 * "candidates[0].content.parts[1].text". forEachElement drives the array members, appending one
 * record per element before decoding it. The first failure stops the whole decode.
 */
#include "ai/gemini_response.hpp"

#include "core/records.hpp"
#include "core/text.hpp"

#include <limits>

namespace kestrova::ai {

namespace {

// The member `key` of an object, or nullptr when it is absent or null.
const Json* member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// Builds texts such as "\"error.code\" is string, expected integer", using the JSON library's own
// type name.
Error wrongType(const std::string& where, const char* expected, const Json& value)
{
    return Error { "\"" + where + "\" is " + value.type_name() + ", expected " + expected };
}

Status readString(const Json& object, const char* key, const std::string& where, std::string& out)
{
    const Json* value = member(object, key);
    if (!value)
        return {};
    if (!value->is_string())
        return fail(wrongType(where + "." + key, "string", *value));
    out = value->get<std::string>();
    return {};
}

// Signed integers are taken as they are. An unsigned integer is accepted only up to the long long
// maximum, so 9223372036854775808 fails as not fitting. Floats, strings and other types fail as
// the wrong type.
Status readInteger(const Json& object, const char* key, const std::string& where, long long& out)
{
    const Json* value = member(object, key);
    if (!value)
        return {};
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        out = value->get<long long>();
        return {};
    }
    if (value->is_number_unsigned()) {
        const auto number = value->get<unsigned long long>();
        if (number <= static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            out = static_cast<long long>(number);
            return {};
        }
        return fail(Error { "\"" + where + "." + key + "\" does not fit in an integer" });
    }
    return fail(wrongType(where + "." + key, "integer", *value));
}

// Calls `each(element, path)` for every element of the array member `key`;
// null elements are handed over too and decode as empty records.
template<typename Each>
Status forEachElement(const Json& object, const char* key, const std::string& where, Each&& each)
{
    const Json* value = member(object, key);
    if (!value)
        return {};
    // At the top level `where` is empty, so paths start with the key itself: "candidates[0]"
    // rather than ".candidates[0]".
    const std::string path = where.empty() ? std::string(key) : where + "." + key;
    if (!value->is_array())
        return fail(wrongType(path, "array", *value));
    for (std::size_t index = 0; index < value->size(); ++index) {
        const Json& element = (*value)[index];
        const std::string elementPath = path + "[" + std::to_string(index) + "]";
        // Null elements pass this check and are handed to `each`, which leaves their record empty.
        if (!element.is_null() && !element.is_object())
            return fail(wrongType(elementPath, "object", element));
        if (auto status = each(element, elementPath); !status)
            return status;
    }
    return {};
}

Status decodePart(const Json& json, const std::string& where, GeminiPart& part)
{
    // A null part stays an empty record, with empty text.
    if (json.is_null())
        return {};
    return readString(json, "text", where, part.text);
}

Status decodeCandidate(const Json& json, const std::string& where, GeminiCandidate& candidate)
{
    if (json.is_null())
        return {};
    if (auto status = readString(json, "finishReason", where, candidate.finishReason); !status)
        return status;
    // A candidate without content keeps an empty parts list, which exchange reports as an empty
    // response.
    const Json* content = member(json, "content");
    if (!content)
        return {};
    const std::string contentPath = where + ".content";
    if (!content->is_object())
        return fail(wrongType(contentPath, "object", *content));
    return forEachElement(*content, "parts", contentPath, [&](const Json& element, const std::string& path) {
        // The record is appended before it is decoded, so a null element still takes its index and
        // parts stay aligned with the array.
        candidate.content.parts.emplace_back();
        return decodePart(element, path, candidate.content.parts.back());
    });
}

Status decodeError(const Json& json, GeminiResponse& response)
{
    const Json* error = member(json, "error");
    if (!error)
        return {};
    if (!error->is_object())
        return fail(wrongType("error", "object", *error));
    // Decoded into a local first and stored only when all three members read without error.
    GeminiError decoded;
    if (auto status = readInteger(*error, "code", "error", decoded.code); !status)
        return status;
    if (auto status = readString(*error, "message", "error", decoded.message); !status)
        return status;
    if (auto status = readString(*error, "status", "error", decoded.status); !status)
        return status;
    response.error = std::move(decoded);
    return {};
}

} // namespace

Result<GeminiResponse> decodeGeminiResponse(std::string_view body)
{
    Json json;
    try {
        // Invalid UTF-8 inside strings is taken as U+FFFD rather than refused.
        json = Json::parse(toValidUtf8(body));
    } catch (const Json::exception& exception) {
        return fail(exception.what());
    }

    GeminiResponse response;
    // A body that is the literal null decodes as an empty response, with no candidates and no
    // error.
    if (json.is_null())
        return response;
    if (!json.is_object())
        return fail(Error { std::string("the body is ") + json.type_name() + ", expected object" });

    // Candidates are decoded before the error member, so a malformed candidate fails the decode
    // even when the body also carries an error object.
    auto status = forEachElement(json, "candidates", "", [&](const Json& element, const std::string& path) {
        response.candidates.emplace_back();
        return decodeCandidate(element, path, response.candidates.back());
    });
    if (!status)
        return fail(status.error());
    if (auto errorStatus = decodeError(json, response); !errorStatus)
        return fail(errorStatus.error());
    return response;
}

Result<std::string> encodeGeminiRequest(std::string_view prompt)
{
    try {
        Json part = Json::object();
        // The prompt is made valid UTF-8 before it is stored, because serialising invalid bytes
        // can throw. Any exception that still arises becomes a failure through the catch below.
        part["text"] = toValidUtf8(prompt);
        Json content = Json::object();
        content["parts"] = Json::array({ part });
        Json request = Json::object();
        request["contents"] = Json::array({ content });
        return dumpJson(request);
    } catch (const Json::exception& exception) {
        return fail(exception.what());
    }
}

} // namespace kestrova::ai
