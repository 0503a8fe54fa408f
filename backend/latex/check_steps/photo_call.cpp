/*
 * Brings a document's photo calls in line with whether a photo file is given and whether the
 * template has a photo marker. markerSpans finds every marker in the whole text, and callSpans
 * every \cvphoto call in the body. placePhoto keeps one of these as a \cvphoto call naming the
 * file and erases the rest, working from the end of the text so earlier spans stay valid. When the
 * document has neither a marker nor a call, formerMarkerPlace matches the lines around the
 * template's marker against the document to choose where a new call goes.
 */
#include "latex/check_steps/photo_call.hpp"

#include "core/text.hpp"
#include "latex/check_steps/latex_scan.hpp"
#include "latex/prepare.hpp"

#include <algorithm>
#include <vector>

namespace kestrova::latex {

namespace {

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::vector<Span> markerSpans(std::string_view text)
{
    std::vector<Span> spans;
    // Collects every occurrence anywhere in the text, the preamble and comments included, not only
    // the body.
    for (auto at = text.find(photoMarker); at != std::string_view::npos; at = text.find(photoMarker, at + 1))
        spans.push_back({ at, at + photoMarker.size() });
    return spans;
}

// The \cvphoto calls of the body, each with its optional and braced argument.
std::vector<Span> callSpans(std::string_view text)
{
    std::vector<Span> spans;
    const auto body = scan::findBody(text);
    for (auto at = scan::findCommand(text, "cvphoto", body.begin); at != std::string_view::npos && at < body.end;
         at = scan::findCommand(text, "cvphoto", at + 1)) {
        // 8 is the length of \cvphoto.
        auto pos = scan::skipSpace(text, at + 8);
        if (pos < text.size() && text[pos] == '[') {
            const auto end = scan::groupEnd(text, pos);
            // An unclosed option group is left out of the span, and the look for the braced
            // argument then starts at the '['.
            pos = end == std::string_view::npos ? pos : scan::skipSpace(text, end);
        }
        // Without a closed braced argument, the span covers the command name only.
        auto end = at + 8;
        if (pos < text.size() && text[pos] == '{') {
            const auto groupEnd = scan::groupEnd(text, pos);
            if (groupEnd != std::string_view::npos)
                end = groupEnd;
        }
        spans.push_back({ at, end });
    }
    return spans;
}

// Removes a span; a line left blank goes as a whole.
void eraseSpan(std::string& text, Span span)
{
    const auto lineBegin = scan::lineStart(text, span.begin);
    const auto lineEnd = scan::lineEnd(text, span.end);
    const std::string_view view(text);
    // Unlike eraseFromLine, this keeps the line when a trailing comment follows the span.
    if (trimWhiteSpace(view.substr(lineBegin, span.begin - lineBegin)).empty()
        && trimWhiteSpace(view.substr(span.end, lineEnd - span.end)).empty()) {
        text.erase(lineBegin, std::min(lineEnd + 1, text.size()) - lineBegin);
        return;
    }
    text.erase(span.begin, span.end - span.begin);
}

std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    // A text ending in '\n' gives a final empty line, and an empty text gives one empty line.
    while (pos <= text.size()) {
        const auto end = scan::lineEnd(text, pos);
        lines.push_back(text.substr(pos, end - pos));
        if (end >= text.size())
            break;
        pos = end + 1;
    }
    return lines;
}

bool isAnchorLine(std::string_view line)
{
    const auto trimmed = trimWhiteSpace(line);
    // Blank and comment-only lines are too common to pin down one document line, so they are not
    // used as anchors.
    return !trimmed.empty() && !trimmed.starts_with('%');
}

// The offset in `text` where the line that is the n-th (from 0) with the
// given trimmed content starts; npos when there are fewer.
std::size_t nthLine(std::string_view text, std::string_view content, std::size_t n)
{
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const auto end = scan::lineEnd(text, pos);
        if (trimWhiteSpace(text.substr(pos, end - pos)) == content) {
            if (n == 0)
                return pos;
            --n;
        }
        if (end >= text.size())
            break;
        pos = end + 1;
    }
    return std::string_view::npos;
}

// Where the template's marker line would go in the document: after the
// line that precedes it in the template, or before the line that follows it.
std::size_t formerMarkerPlace(std::string_view source, std::string_view templateText)
{
    const auto lines = linesOf(templateText);
    const auto marker = std::find_if(lines.begin(), lines.end(), [](std::string_view line) { return line.find(photoMarker) != std::string_view::npos; });
    if (marker == lines.end())
        return std::string_view::npos;
    // Counts the earlier template lines with the same trimmed content. The third \section{} line
    // of the template is thus looked for as the third such line in the document.
    const auto occurrence = [&lines](std::vector<std::string_view>::const_iterator line) {
        const auto content = trimWhiteSpace(*line);
        return static_cast<std::size_t>(std::count_if(lines.begin(), line, [content](std::string_view other) { return trimWhiteSpace(other) == content; }));
    };
    const auto body = scan::findBody(source);
    // Only the nearest anchor line before the marker is tried. If the document does not have it in
    // the body, the search moves on to the lines after the marker.
    for (auto before = marker; before != lines.begin();) {
        --before;
        if (!isAnchorLine(*before))
            continue;
        const auto at = nthLine(source, trimWhiteSpace(*before), occurrence(before));
        // The line may be \begin{document} itself, not one of the preamble.
        if (at != std::string_view::npos && at >= scan::lineStart(source, body.begin > 0 ? body.begin - 1 : 0) && at < body.end) {
            const auto end = scan::lineEnd(source, at);
            return end < source.size() ? end + 1 : end;
        }
        break;
    }
    // The nearest anchor after the marker, when found within the body, gives its own start, so the
    // call goes just before it.
    for (auto after = marker + 1; after != lines.end(); ++after) {
        if (!isAnchorLine(*after))
            continue;
        const auto at = nthLine(source, trimWhiteSpace(*after), occurrence(after));
        if (at != std::string_view::npos && at >= body.begin && at <= body.end)
            return at;
        break;
    }
    return std::string_view::npos;
}

} // namespace

PhotoPlacement placePhoto(std::string_view source, std::string_view templateText, std::string_view photoFileName)
{
    PhotoPlacement placement { std::string(source), PhotoOutcome::NotWanted };
    // With no file given, calls are erased from last to first so earlier spans stay valid. Markers
    // are left in place, and the outcome stays NotWanted.
    if (photoFileName.empty()) {
        // A call the model wrote anyway names a file that is not there.
        auto calls = callSpans(placement.text);
        std::reverse(calls.begin(), calls.end());
        for (const auto span : calls)
            eraseSpan(placement.text, span);
        return placement;
    }
    // A template without the marker has no place for a photo, so the text is returned unchanged.
    if (templateText.find(photoMarker) == std::string_view::npos) {
        placement.outcome = PhotoOutcome::TemplateHasNoPhoto;
        return placement;
    }
    const auto call = "\\cvphoto{" + std::string(photoFileName) + "}";
    auto& text = placement.text;
    const auto markers = markerSpans(text);
    const auto calls = callSpans(text);

    if (!markers.empty() || !calls.empty()) {
        // The one kept: the first marker, else the first call.
        const Span kept = markers.empty() ? calls.front() : markers.front();
        std::vector<Span> spans = markers;
        spans.insert(spans.end(), calls.begin(), calls.end());
        std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.begin > b.begin; });
        for (const auto span : spans) {
            if (span.begin == kept.begin)
                text.replace(span.begin, span.end - span.begin, call);
            else
                eraseSpan(text, span);
        }
        placement.outcome = PhotoOutcome::Placed;
        return placement;
    }

    const auto place = formerMarkerPlace(text, templateText);
    if (place == std::string_view::npos) {
        placement.outcome = PhotoOutcome::NotPlaced;
        return placement;
    }
    // The trailing newline gives the call a line of its own.
    text.insert(place, call + "\n");
    placement.outcome = PhotoOutcome::Placed;
    return placement;
}

} // namespace kestrova::latex
