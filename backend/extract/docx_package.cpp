/*
 * Turns a part's relationships file into a list of internal relationships, each holding its id,
 * the last segment of its type and the archive entry name its target points to.
 * relationshipsPartOf gives the name of that file, and decodeRelationships parses it through
 * loadCheckedXml. Each target is percent-decoded first, then resolved against the source part's
 * folder, with "." and ".." segments folded away.
 */
#include "extract/docx_package.hpp"

#include "extract/xml_reading.hpp"

namespace kestrova::extract {

namespace {

// Gives -1 for any character that is not a hex digit, which percentDecoded reads as "no escape
// here".
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A target is a URI reference: "%20" stands for a space in the entry's name.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it is copied as it is: "%2" and "%zz" stay unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%41" gives 4 * 16 + 1 = 65.
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Joins a relative target to the folder of its source part and removes "."
// and ".." segments; an absolute target starts at the package's root.
std::string resolveTarget(std::string_view partName, std::string_view target)
{
    std::string path;
    if (target.starts_with('/')) {
        path = std::string(target.substr(1));
    } else {
        const std::size_t slash = partName.rfind('/');
        // "word/document.xml" with the target "media/a.png" gives "word/media/a.png".
        path = std::string(slash == std::string_view::npos ? "" : partName.substr(0, slash + 1)) + std::string(target);
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    // Using <= means the text after the last slash is also handled; empty segments from doubled or
    // trailing slashes are dropped.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            // A ".." above the root is ignored, so "../../x" from "word/document.xml" resolves to
            // "x".
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& segment : segments)
        out += (out.empty() ? "" : "/") + segment;
    return out;
}

} // namespace

std::string relationshipsPartOf(std::string_view partName)
{
    const std::size_t slash = partName.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : partName.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? partName : partName.substr(slash + 1);
    // A name without a folder, such as "document.xml", gives "_rels/document.xml.rels".
    return std::string(folder) + "_rels/" + std::string(name) + ".rels";
}

std::optional<std::vector<Relationship>> decodeRelationships(std::string_view xml, std::string_view partName)
{
    pugi::xml_document document;
    if (!loadCheckedXml(xml, document))
        return std::nullopt;
    const pugi::xml_node root = document.document_element();
    if (!root || localName(root) != "Relationships")
        return std::nullopt;

    std::vector<Relationship> relationships;
    for (const auto& node : root.children()) {
        if (node.type() != pugi::node_element || localName(node) != "Relationship")
            continue;
        // External targets, such as web links, name no entry in the archive.
        if (std::string_view(node.attribute("TargetMode").value()) == "External")
            continue;
        const std::string_view type = node.attribute("Type").value();
        const std::size_t slash = type.rfind('/');
        relationships.push_back({ node.attribute("Id").value(),
            std::string(slash == std::string_view::npos ? type : type.substr(slash + 1)),
            resolveTarget(partName, percentDecoded(node.attribute("Target").value())) });
    }
    return relationships;
}

} // namespace kestrova::extract
