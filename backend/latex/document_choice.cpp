/*
 * Picks one LaTeX document out of a model's reply and judges whether it arrived whole.
 * chooseDocument first narrows the reply to the last fenced block holding a real document start.
 * It then takes the last \documentclass that has an \end{document} after it, or else the tail from
 * the last start. unbalancedEnvironment and the service's finish reason then decide whether the
 * result counts as cut off. All helpers work on string_view slices of the reply, so only the
 * chosen source is copied.
 */
#include "latex/document_choice.hpp"

#include "core/text.hpp"
#include "latex/check_steps/latex_scan.hpp"

#include <optional>
#include <vector>

namespace kestrova::latex {

namespace {

constexpr std::string_view documentClass = "\\documentclass";
constexpr std::string_view documentEnd = "\\end{document}";

bool isFenceLine(std::string_view line)
{
    // Whatever language tag follows the three backticks, the line opens or closes a block.
    return trimWhiteSpace(line).starts_with("```");
}

// What the fence lines enclose, one text per block; an opening fence without
// a closing one encloses the rest of the reply.
std::vector<std::string_view> fencedBlocks(std::string_view reply)
{
    std::vector<std::string_view> blocks;
    std::optional<std::size_t> open;
    std::size_t pos = 0;
    // pos never passes reply.size(), so an empty reply or a final empty line is still looked at
    // once; the break below ends the walk.
    while (pos <= reply.size()) {
        const auto end = scan::lineEnd(reply, pos);
        if (isFenceLine(reply.substr(pos, end - pos))) {
            if (open) {
                // The closing fence's line is left out: for "```latex\nA\n```" the block opens at
                // 9, the closing fence starts at 11, and the block is "A\n".
                blocks.push_back(reply.substr(*open, pos - *open));
                open.reset();
            } else {
                open = end < reply.size() ? end + 1 : end;
            }
        }
        if (end >= reply.size())
            break;
        pos = end + 1;
    }
    if (open)
        blocks.push_back(reply.substr(*open));
    return blocks;
}

// A \documentclass that begins a document: only white space (or a fence)
// before it on its line, and its argument right after it.
bool startsDocument(std::string_view text, std::size_t at)
{
    // A fence before the command is allowed, so "```\documentclass{article}" on one line still
    // counts; other text before it, as in a sentence naming the command, rejects it.
    const auto before = trimWhiteSpace(text.substr(scan::lineStart(text, at), at - scan::lineStart(text, at)));
    if (!before.empty() && !before.starts_with("```"))
        return false;
    auto after = at + documentClass.size();
    // Only spaces and tabs may separate the command from its [options] or {class}; a line break
    // there rejects the start.
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t'))
        ++after;
    return after < text.size() && (text[after] == '[' || text[after] == '{');
}

std::vector<std::size_t> documentStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (auto at = scan::findCommand(text, "documentclass", 0); at != std::string_view::npos;
         at = scan::findCommand(text, "documentclass", at + 1)) {
        if (startsDocument(text, at))
            starts.push_back(at);
    }
    return starts;
}

std::size_t findDocumentEnd(std::string_view text, std::size_t from)
{
    for (auto at = scan::findCommand(text, "end", from); at != std::string_view::npos; at = scan::findCommand(text, "end", at + 1)) {
        // The spelling must be exact: \end {document} with a space is not found.
        if (text.substr(at).starts_with(documentEnd))
            return at;
    }
    return std::string_view::npos;
}

bool holdsDocument(std::string_view text)
{
    return !documentStarts(text).empty();
}

bool isVerbatimEnvironment(std::string_view name)
{
    // These bodies are not LaTeX, so a \begin or \end written inside them is not counted.
    return name == "verbatim" || name == "verbatim*" || name == "lstlisting" || name == "minted" || name == "comment";
}

// Why the body's environments do not pair up, or empty when they do.
std::string unbalancedEnvironment(std::string_view source)
{
    // Matching starts at body.begin and the text is cut at body.end, so nothing outside the span
    // findBody reports is scanned.
    const auto body = scan::findBody(source);
    const auto text = source.substr(0, body.end);
    std::vector<std::string_view> open;
    for (std::size_t at = body.begin; at < text.size();) {
        const auto begin = scan::findCommand(text, "begin", at);
        const auto end = scan::findCommand(text, "end", at);
        // The nearer of the next \begin and \end is handled; npos is the largest size_t, so a
        // missing one never wins over a found one.
        const auto next = std::min(begin, end);
        if (next == std::string_view::npos)
            break;
        const bool opening = next == begin;
        // 6 and 4 are the lengths of \begin and \end; white space may come before the brace.
        auto brace = next + (opening ? 6 : 4);
        brace = scan::skipSpace(text, brace);
        const auto close = brace < text.size() && text[brace] == '{' ? scan::groupEnd(text, brace) : std::string_view::npos;
        if (close == std::string_view::npos) {
            // A \begin or \end without a braced name is stepped over by one character.
            at = next + 1;
            continue;
        }
        // The arithmetic leaves out both braces with close one past the '}': for "\begin{itemize}"
        // at 0, brace is 6, close is 15, and the name is the 7 bytes "itemize".
        const auto name = text.substr(brace + 1, close - brace - 2);
        at = close;
        if (opening) {
            open.push_back(name);
            if (isVerbatimEnvironment(name)) {
                // Scanning resumes at the matching \end, which the next round pops; with no such
                // \end the verbatim environment stays open and is reported as not closed.
                const auto stop = text.find("\\end{" + std::string(name) + "}", close);
                if (stop == std::string_view::npos)
                    break;
                at = stop;
            }
        } else if (open.empty()) {
            return "\\end{" + std::string(name) + "} has no \\begin{" + std::string(name) + "}";
        } else if (open.back() != name) {
            // A mismatch names the innermost open environment, not the stray \end.
            return "the environment " + std::string(open.back()) + " is not closed";
        } else {
            open.pop_back();
        }
    }
    if (!open.empty())
        return "the environment " + std::string(open.back()) + " is not closed";
    return {};
}

bool isStop(std::string_view finishReason)
{
    if (finishReason.size() != 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = finishReason[i];
        // OR-ing 0x20 lowers an ASCII capital, so "STOP", "Stop" and "stop" all pass.
        if ((c | 0x20) != "stop"[i])
            return false;
    }
    return true;
}

} // namespace

DocumentChoice chooseDocument(std::string_view reply, std::string_view finishReason)
{
    std::string_view text = reply;
    // Later blocks override earlier ones; with no block holding a document, the whole reply is
    // searched.
    for (const auto block : fencedBlocks(reply)) {
        if (holdsDocument(block))
            text = block;
    }

    DocumentChoice choice;
    const auto starts = documentStarts(text);
    bool complete = false;
    // Starts are tried from the last; the first one with an \end{document} after it gives the
    // document and ends the loop.
    for (auto start = starts.rbegin(); start != starts.rend() && !complete; ++start) {
        const auto end = findDocumentEnd(text, *start);
        if (end != std::string_view::npos) {
            choice.source = std::string(text.substr(*start, end + documentEnd.size() - *start));
            complete = true;
        }
    }
    if (!complete) {
        // No start has an end: the text from the last start, or all of it when there is none, is
        // kept. With no start the text may still hold \end{document}, so it is looked for again
        // and the source is cut just after it.
        const auto from = starts.empty() ? 0 : starts.back();
        choice.source = std::string(trimWhiteSpace(text.substr(from)));
        if (const auto end = findDocumentEnd(choice.source, 0); end != std::string::npos)
            choice.source.resize(end + documentEnd.size());
        else
            choice.truncationReason = "the reply has no \\end{document}";
    }

    // The environment check runs only when the end was found; a finish reason other than stop then
    // overrides any earlier reason.
    if (choice.truncationReason.empty())
        choice.truncationReason = unbalancedEnvironment(choice.source);
    if (!finishReason.empty() && !isStop(finishReason))
        choice.truncationReason = "the AI service stopped the reply early (" + std::string(finishReason) + ")";
    choice.truncated = !choice.truncationReason.empty();
    return choice;
}

} // namespace kestrova::latex
