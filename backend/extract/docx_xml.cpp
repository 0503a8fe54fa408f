#include "extract/docx_xml.hpp"

#include "extract/xml_reading.hpp"

#include "core/text.hpp"

#include <algorithm>

namespace kestrova::extract {

namespace {

std::optional<StoryReference::Page> pageOf(std::string_view type)
{
    if (type == "first")
        return StoryReference::Page::First;
    if (type == "even")
        return StoryReference::Page::Even;
    if (type == "default" || type.empty())
        return StoryReference::Page::Default;
    return std::nullopt;
}

// Collects the text of the paragraphs under a node in document order: those in
// table cells, content controls, text boxes and nested paragraphs included; runs
// inside hyperlinks, tracked insertions and simple fields included. Deleted and
// moved-away text is left out, and of the two renderings of an alternate
// content block only the first. On the way it notes the headers, footers and
// notes that the text refers to.
class ParagraphCollector {
public:
    explicit ParagraphCollector(MainDocument& out)
        : m_out(out)
    {
    }

    void collect(const pugi::xml_node& top)
    {
        walk(
            top,
            [this](const pugi::xml_node& node) { return enter(node); },
            [this](const pugi::xml_node& node) { leave(node); });
    }

private:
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
        if (name == "headerReference" || name == "footerReference") {
            if (const auto page = pageOf(attributeByLocalName(node, "type"))) {
                const auto kind = name == "headerReference" ? StoryReference::Kind::Header : StoryReference::Kind::Footer;
                m_out.stories.push_back({ kind, *page, std::string(attributeByLocalName(node, "id")) });
            }
            return false;
        }
        if (name == "footnoteReference" || name == "endnoteReference") {
            auto& ids = name == "footnoteReference" ? m_out.footnoteIds : m_out.endnoteIds;
            const std::string id(attributeByLocalName(node, "id"));
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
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
            m_out.text += text;
            m_out.text += '\n';
        }
        m_open.pop_back();
    }

    MainDocument& m_out;
    std::vector<std::string> m_open; // the paragraphs entered and not yet left
};

// The root element when the part decodes and its local name is one of `roots`.
pugi::xml_node checkedRoot(std::string_view xml, pugi::xml_document& document, std::initializer_list<std::string_view> roots)
{
    if (!loadCheckedXml(xml, document))
        return {};
    const pugi::xml_node root = document.document_element();
    if (!root || std::find(roots.begin(), roots.end(), localName(root)) == roots.end())
        return {};
    return root;
}

} // namespace

std::optional<MainDocument> decodeMainDocument(std::string_view xml)
{
    pugi::xml_document document;
    const pugi::xml_node root = checkedRoot(xml, document, { "document" });
    if (!root)
        return std::nullopt;

    MainDocument out;
    ParagraphCollector collector(out);
    for (const auto& child : root.children()) {
        if (child.type() == pugi::node_element && localName(child) == "body")
            collector.collect(child);
    }
    return out;
}

std::optional<std::string> documentParagraphs(std::string_view xml)
{
    auto document = decodeMainDocument(xml);
    if (!document)
        return std::nullopt;
    return std::move(document->text);
}

std::optional<std::string> decodeHeaderFooter(std::string_view xml)
{
    pugi::xml_document document;
    const pugi::xml_node root = checkedRoot(xml, document, { "hdr", "ftr" });
    if (!root)
        return std::nullopt;
    MainDocument out;
    ParagraphCollector(out).collect(root);
    return std::move(out.text);
}

std::optional<std::vector<Note>> decodeNotes(std::string_view xml)
{
    pugi::xml_document document;
    const pugi::xml_node root = checkedRoot(xml, document, { "footnotes", "endnotes" });
    if (!root)
        return std::nullopt;
    std::vector<Note> notes;
    for (const auto& child : root.children()) {
        const std::string_view name = localName(child);
        if (child.type() != pugi::node_element || (name != "footnote" && name != "endnote"))
            continue;
        // The separator lines between the body and its notes hold no text of
        // their own, but are no notes either.
        if (!attributeByLocalName(child, "type").empty() && attributeByLocalName(child, "type") != "normal")
            continue;
        MainDocument out;
        ParagraphCollector(out).collect(child);
        notes.push_back({ std::string(attributeByLocalName(child, "id")), std::move(out.text) });
    }
    return notes;
}

} // namespace kestrova::extract
