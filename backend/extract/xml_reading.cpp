#include "extract/xml_reading.hpp"

#include "core/text.hpp"

namespace kestrova::extract {

namespace {

bool isXmlChar(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Valid UTF-8 made only of characters that XML allows.
bool isXmlText(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if (byte < 0x80) {
            if (byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D)
                return false;
            ++pos;
            continue;
        }
        const auto decoded = decodeUtf8At(bytes, pos);
        if (decoded.length == 0 || !isXmlChar(decoded.codePoint))
            return false;
        pos += decoded.length;
    }
    return true;
}

// A character reference's number ("#233" or "#xE9") names a character XML allows.
bool isCharacterReference(std::string_view name)
{
    if (name.size() < 2 || name[0] != '#')
        return false;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return false;
    char32_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF)
            return false;
    }
    return isXmlChar(value);
}

// Every "&" of a text, as the parser left it undecoded, starts one of the five
// predefined entities or a character reference. Other entities are undeclared
// (a DOCX declares none) and make the document undecodable.
bool referencesAreValid(const char* text)
{
    for (const char* amp = std::strchr(text, '&'); amp; amp = std::strchr(amp + 1, '&')) {
        const char* end = std::strchr(amp, ';');
        if (!end)
            return false;
        const std::string_view name(amp + 1, static_cast<std::size_t>(end - amp - 1));
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            continue;
        if (!isCharacterReference(name))
            return false;
    }
    return true;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The checks that pugixml, a lenient parser, leaves to its caller: the
// encoding declaration and the entity references. The document is parsed with
// references left undecoded so that each one can be checked where it stands
// (text and attribute values; comments and CDATA sections hold none).
bool isDecodableDocument(std::string_view xml)
{
    pugi::xml_document document;
    const auto flags = pugi::parse_cdata | pugi::parse_declaration;
    if (document.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_utf8).status != pugi::status_ok)
        return false;

    for (const auto& node : document.children()) {
        if (node.type() == pugi::node_declaration) {
            const auto encoding = node.attribute("encoding");
            if (encoding && !equalsIgnoringAsciiCase(encoding.value(), "UTF-8"))
                return false;
        }
    }

    bool valid = true;
    walk(
        document,
        [&valid](const pugi::xml_node& node) {
            if (node.type() == pugi::node_pcdata && !referencesAreValid(node.value()))
                valid = false;
            for (const auto& attribute : node.attributes()) {
                if (!referencesAreValid(attribute.value()))
                    valid = false;
            }
            return valid;
        },
        [](const pugi::xml_node&) {});
    return valid;
}

} // namespace

bool loadCheckedXml(std::string_view xml, pugi::xml_document& document, BlankText blank)
{
    if (!isXmlText(xml) || !isDecodableDocument(xml))
        return false;
    const auto flags = pugi::parse_default | (blank == BlankText::KeepAll ? pugi::parse_ws_pcdata : pugi::parse_ws_pcdata_single);
    return document.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_utf8).status == pugi::status_ok;
}

} // namespace kestrova::extract
