#include "extract/docx_xml.hpp"

#include "core/text.hpp"

#include <pugixml.hpp>

#include <cstring>
#include <vector>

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

std::string_view localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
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

// Visits the nodes under `top` in document order without recursion (documents
// can nest deeply). `enter` returns whether to go into a node's children;
// `leave` is called once for each node after its children.
template<typename Enter, typename Leave>
void walk(const pugi::xml_node& top, Enter enter, Leave leave)
{
    pugi::xml_node node = top.first_child();
    while (node) {
        if (enter(node) && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != top) {
            leave(node);
            if (node.next_sibling()) {
                node = node.next_sibling();
                break;
            }
            node = node.parent();
        }
        if (node == top)
            break;
    }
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

// Collects the text of the paragraphs under a body in document order: those in
// table cells, content controls, text boxes and nested paragraphs included; runs
// inside hyperlinks, tracked insertions and simple fields included. Deleted and
// moved-away text is left out, and of the two renderings of an alternate
// content block only the first.
class ParagraphCollector {
public:
    explicit ParagraphCollector(std::string& out)
        : m_out(out)
    {
    }

    bool enter(const pugi::xml_node& node)
    {
        if (node.type() != pugi::node_element)
            return false;
        const std::string_view name = localName(node);
        if (name == "p") {
            m_open.emplace_back();
            return true;
        }
        if (name == "del" || name == "moveFrom")
            return false;
        if (name == "Fallback" && localName(node.parent()) == "AlternateContent")
            return false;
        if (name == "t") {
            if (!m_open.empty()) {
                for (const auto& child : node.children()) {
                    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                        m_open.back() += child.value();
                }
            }
            return false;
        }
        if (!m_open.empty() && localName(node.parent()) == "r") {
            // Inside a run these are characters; elsewhere (tab stops in the
            // paragraph properties, for one) they are not.
            if (name == "tab" || name == "ptab")
                m_open.back() += '\t';
            else if (name == "br" || name == "cr")
                m_open.back() += '\n';
            else if (name == "noBreakHyphen")
                m_open.back() += '-';
        }
        return true;
    }

    void leave(const pugi::xml_node& node)
    {
        if (node.type() != pugi::node_element || localName(node) != "p" || m_open.empty())
            return;
        const std::string_view text = trimWhiteSpace(m_open.back());
        if (!text.empty()) {
            m_out += text;
            m_out += '\n';
        }
        m_open.pop_back();
    }

private:
    std::string& m_out;
    std::vector<std::string> m_open; // the paragraphs entered and not yet left
};

} // namespace

std::optional<std::string> documentParagraphs(std::string_view xml)
{
    if (!isXmlText(xml) || !isDecodableDocument(xml))
        return std::nullopt;

    pugi::xml_document document;
    // A run's text may be a single space of its own: keep such text.
    const auto flags = pugi::parse_default | pugi::parse_ws_pcdata_single;
    if (document.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_utf8).status != pugi::status_ok)
        return std::nullopt;
    const pugi::xml_node root = document.document_element();
    if (!root || localName(root) != "document")
        return std::nullopt;

    std::string out;
    ParagraphCollector collector(out);
    for (const auto& child : root.children()) {
        if (child.type() != pugi::node_element || localName(child) != "body")
            continue;
        walk(
            child,
            [&collector](const pugi::xml_node& node) { return collector.enter(node); },
            [&collector](const pugi::xml_node& node) { collector.leave(node); });
    }
    return out;
}

} // namespace kestrova::extract
