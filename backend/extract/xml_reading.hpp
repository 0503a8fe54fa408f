#pragma once

#include <pugixml.hpp>

#include <cstring>
#include <string_view>

// What the DOCX and ODT readers share about XML: the checks that pugixml, a
// lenient parser, leaves to its caller, and a walk over deep documents.
namespace kestrova::extract {

// Loads a part after checking it the way a strict XML reader would: valid
// UTF-8 of characters XML allows, no encoding declaration other than UTF-8,
// well formed, no entity other than the five predefined ones and character
// references. False when any check fails.
// Text nodes made only of white space are dropped unless they are a single
// character (a DOCX run's text may be one space), or kept all (ODT, whose
// reader collapses white space itself).
enum class BlankText { KeepSingleCharacter, KeepAll };
bool loadCheckedXml(std::string_view xml, pugi::xml_document& document, BlankText blank = BlankText::KeepSingleCharacter);

// An element's name without its namespace prefix.
inline std::string_view localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The value of the first attribute whose local name is `name`, whatever its prefix.
inline std::string_view attributeByLocalName(const pugi::xml_node& node, std::string_view name)
{
    for (const auto& attribute : node.attributes()) {
        const char* full = attribute.name();
        const char* colon = std::strrchr(full, ':');
        if ((colon ? std::string_view(colon + 1) : std::string_view(full)) == name)
            return attribute.value();
    }
    return {};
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

} // namespace kestrova::extract
