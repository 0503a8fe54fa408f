#include "ai/gemini_client.hpp"

#include "core/text.hpp"

namespace kestrova::ai {

std::string extractLatexBlock(std::string_view reply)
{
    // Fences come off everywhere, the longer markers first so that their
    // words go with them; a fence spelled with capitals keeps its word.
    std::string text = replaceAll(reply, "```latex", "");
    text = replaceAll(text, "```tex", "");
    text = replaceAll(text, "```", "");

    // The document runs from the first \documentclass to the first
    // \end{document} after it. When the first \documentclass has no end after
    // it, no later one has either.
    static constexpr std::string_view begin = "\\documentclass";
    static constexpr std::string_view end = "\\end{document}";
    const auto start = text.find(begin);
    if (start != std::string::npos) {
        const auto stop = text.find(end, start + begin.size());
        if (stop != std::string::npos)
            return text.substr(start, stop + end.size() - start);
    }
    return std::string(trimWhiteSpace(text));
}

} // namespace kestrova::ai
