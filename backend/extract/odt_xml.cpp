#include "extract/odt_xml.hpp"

#include "extract/xml_reading.hpp"

#include "core/text.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace kestrova::extract {

namespace {

// At most this many spaces for one `text:s`: its count is outside input.
constexpr unsigned maxSpaceRun = 1000;

bool isCollapsibleSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Collects paragraphs and headings in document order. Paragraphs nested in a
// paragraph (a frame's text box, a note) come out on lines of their own before
// the paragraph that holds them; the bodies of notes go to their own lists.
class OdtCollector {
public:
    std::string body;
    std::string footnotes;
    std::string endnotes;

    void collect(const pugi::xml_node& top)
    {
        walk(
            top,
            [this](const pugi::xml_node& node) { return enter(node); },
            [this](const pugi::xml_node& node) { leave(node); });
    }

private:
    struct Open {
        std::string text;
        bool collapsing = true; // white space met last: more of it is dropped
    };
    enum class Target { Body, Footnotes, Endnotes };

    // Text in the document is white space collapsed: each run of spaces, tabs
    // and line ends counts as one space; `text:s`, `text:tab` and
    // `text:line-break` stand for the characters that are really there.
    void appendCollapsed(std::string_view text)
    {
        Open& open = m_open.back();
        for (const char c : text) {
            if (isCollapsibleSpace(c)) {
                if (!open.collapsing)
                    open.text += ' ';
                open.collapsing = true;
            } else {
                open.text += c;
                open.collapsing = false;
            }
        }
    }

    void appendExact(std::string_view text)
    {
        m_open.back().text += text;
        m_open.back().collapsing = false;
    }

    bool enter(const pugi::xml_node& node)
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            if (!m_open.empty())
                appendCollapsed(node.value());
            return false;
        }
        if (node.type() != pugi::node_element)
            return false;
        const std::string_view name = localName(node);
        if (name == "p" || name == "h") {
            m_open.push_back({});
            m_targets.push_back(m_noteTargets.empty() ? Target::Body : m_noteTargets.back());
            return true;
        }
        // Deleted text kept for change tracking, comments, the number a note
        // shows, a frame's alternative texts: none of it is the document's text.
        if (name == "tracked-changes" || name == "annotation" || name == "note-citation" || name == "title" || name == "desc")
            return false;
        if (name == "note-body") {
            const std::string_view noteClass = attributeByLocalName(node.parent(), "note-class");
            m_noteTargets.push_back(noteClass == "endnote" ? Target::Endnotes : Target::Footnotes);
            m_noteBodies.push_back(node);
            return true;
        }
        if (!m_open.empty()) {
            if (name == "s") {
                unsigned count = 1;
                const std::string_view c = attributeByLocalName(node, "c");
                if (!c.empty()) {
                    std::from_chars(c.data(), c.data() + c.size(), count);
                    count = std::min(count, maxSpaceRun);
                }
                appendExact(std::string(count, ' '));
                return false;
            }
            if (name == "tab") {
                appendExact("\t");
                return false;
            }
            if (name == "line-break") {
                appendExact("\n");
                return false;
            }
        }
        return true;
    }

    void leave(const pugi::xml_node& node)
    {
        if (node.type() != pugi::node_element)
            return;
        if (!m_noteBodies.empty() && m_noteBodies.back() == node) {
            m_noteBodies.pop_back();
            m_noteTargets.pop_back();
            return;
        }
        const std::string_view name = localName(node);
        if ((name != "p" && name != "h") || m_open.empty())
            return;
        const std::string_view text = trimWhiteSpace(m_open.back().text);
        if (!text.empty()) {
            std::string& out = m_targets.back() == Target::Body ? body : m_targets.back() == Target::Footnotes ? footnotes : endnotes;
            out += text;
            out += '\n';
        }
        m_open.pop_back();
        m_targets.pop_back();
    }

    std::vector<Open> m_open; // the paragraphs entered and not yet left
    std::vector<Target> m_targets; // where each open paragraph's text goes
    std::vector<Target> m_noteTargets; // the note bodies entered
    std::vector<pugi::xml_node> m_noteBodies;
};

pugi::xml_node checkedRoot(std::string_view xml, pugi::xml_document& document, std::string_view rootName)
{
    if (!loadCheckedXml(xml, document, BlankText::KeepAll))
        return {};
    const pugi::xml_node root = document.document_element();
    if (!root || localName(root) != rootName)
        return {};
    return root;
}

pugi::xml_node childByLocalName(const pugi::xml_node& parent, std::string_view name)
{
    for (const auto& child : parent.children()) {
        if (child.type() == pugi::node_element && localName(child) == name)
            return child;
    }
    return {};
}

} // namespace

std::optional<OdtContent> decodeOdtContent(std::string_view xml)
{
    pugi::xml_document document;
    const pugi::xml_node root = checkedRoot(xml, document, "document-content");
    if (!root)
        return std::nullopt;
    OdtCollector collector;
    if (const pugi::xml_node body = childByLocalName(root, "body"))
        collector.collect(body);
    return OdtContent { std::move(collector.body), std::move(collector.footnotes), std::move(collector.endnotes) };
}

std::optional<OdtPageStories> decodeOdtStyles(std::string_view xml)
{
    pugi::xml_document document;
    const pugi::xml_node root = checkedRoot(xml, document, "document-styles");
    if (!root)
        return std::nullopt;

    OdtPageStories stories;
    const pugi::xml_node masters = childByLocalName(root, "master-styles");
    std::vector<std::string> seen;
    for (const std::string_view kind : { "header", "footer" }) {
        std::string& out = kind == "header" ? stories.headers : stories.footers;
        for (const std::string_view suffix : { "-first", "-left", "" }) {
            const std::string name = std::string(kind) + std::string(suffix);
            for (const auto& master : masters.children()) {
                if (master.type() != pugi::node_element || localName(master) != "master-page")
                    continue;
                for (const auto& story : master.children()) {
                    if (story.type() != pugi::node_element || localName(story) != name)
                        continue;
                    if (attributeByLocalName(story, "display") == "false")
                        continue;
                    OdtCollector collector;
                    collector.collect(story);
                    if (collector.body.empty() || std::find(seen.begin(), seen.end(), collector.body) != seen.end())
                        continue;
                    out += collector.body;
                    seen.push_back(std::move(collector.body));
                }
            }
        }
    }
    return stories;
}

} // namespace kestrova::extract
