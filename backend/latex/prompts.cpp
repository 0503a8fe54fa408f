/*
 * Assembles the plain-text prompts for generation, repair and refinement from shared blocks: the
 * user context, the photo and technical rules, and compilation notes derived from the template.
 * The notes read the template with its comments stripped. Regular expressions list the packages it
 * loads and the font encodings it passes to fontenc. This tells the model to stay within what the
 * template already uses.
 */
#include "latex/prompts.hpp"

#include "core/text.hpp"

#include <algorithm>
#include <regex>

namespace kestrova::latex {

namespace {

std::string_view photoRule(bool photoWanted)
{
    // The text for a wanted photo names the same marker string as photoMarker. injectPhoto later
    // finds that string by exact match, so a model that keeps it gets the photo call.
    return photoWanted
        ? "IMPORTANT: The template contains %% PHOTO_PLACEHOLDER. Keep this marker EXACTLY as-is. Do NOT generate the photo command."
        : "If the template contains %% PHOTO_PLACEHOLDER, replace it with an empty line.";
}

constexpr std::string_view technicalRules = "STRICT TECHNICAL RULES:\n"
                                            "- Return ONLY the raw LaTeX code, no markdown or explanation.\n"
                                            "- Start with \\documentclass and end with \\end{document}.\n"
                                            "- Fill ALL sections with the provided user data.\n"
                                            "- Escape special LaTeX characters (&, %, $$, #, _).\n"
                                            "- Use standard dashes (- or --) for date ranges.\n"
                                            "- Do not invent any information not present in the user data.";

// The person's data, the target position and the instructions, as every
// request to the model carries them.
std::string userContext(std::string_view userData, std::string_view goalJob, std::string_view instruction)
{
    std::string text;
    text += "USER DATA:\n";
    text += std::string(userData) + "\n";
    text += "\n";
    text += "TARGET POSITION: " + std::string(goalJob) + "\n";
    text += "ADDITIONAL INSTRUCTIONS: " + std::string(instruction) + "\n";
    return text;
}

// The photo rule and the technical rules, each followed by a blank line.
std::string rulesBlock(bool photoWanted)
{
    return std::string(photoRule(photoWanted)) + "\n\n" + std::string(technicalRules) + "\n\n";
}

// The template's text without its comments: a "%" not preceded by a backslash
// ends the line's text.
std::string withoutComments(std::string_view text)
{
    std::string result;
    bool inComment = false;
    // A newline ends a comment and is itself kept, so the line structure survives. A "\%" stays
    // text because the byte before it is a backslash.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n')
            inComment = false;
        else if (inComment)
            continue;
        else if (c == '%' && (i == 0 || text[i - 1] != '\\')) {
            inComment = true;
            continue;
        }
        result += c;
    }
    return result;
}

std::vector<std::string> splitList(const std::string& list)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    // Using <= lets a trailing comma produce a last empty item, which is then dropped. "a, b,"
    // gives {"a", "b"}, and an empty list gives no items.
    while (start <= list.size()) {
        auto end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        auto item = list.substr(start, end - start);
        // For an all-blank item, the first erase clears it. find_last_not_of then returns npos,
        // and npos + 1 wraps to 0, so nothing more is erased.
        item.erase(0, item.find_first_not_of(" \t\r\n"));
        item.erase(item.find_last_not_of(" \t\r\n") + 1);
        if (!item.empty())
            items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

// The names in the comma lists that the first group of `pattern` captures
// outside comments, each once, in the order they first appear.
std::vector<std::string> namesListedBy(const std::regex& pattern, std::string_view templateText)
{
    const auto text = withoutComments(templateText);
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        for (auto& name : splitList((*it)[1].str()))
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
    return names;
}

} // namespace

std::vector<std::string> templatePackages(std::string_view templateText)
{
    static const std::regex load(R"(\\(?:usepackage|RequirePackage)\s*(?:\[[^\]]*\])?\s*\{([^}]*)\})");
    return namesListedBy(load, templateText);
}

std::vector<std::string> templateFontEncodings(std::string_view templateText)
{
    static const std::regex fontenc(R"(\\usepackage\s*\[([^\]]*)\]\s*\{fontenc\})");
    auto encodings = namesListedBy(fontenc, templateText);
    if (encodings.empty())
        encodings.push_back("OT1");
    return encodings;
}

std::string compilationNotes(std::string_view templateText)
{
    const auto packages = templatePackages(templateText);
    std::string notes;
    notes += "COMPILATION:\n";
    // joinText always gets at least one encoding, because templateFontEncodings falls back to OT1.
    notes += "- The document is compiled with pdflatex (not XeLaTeX or LuaLaTeX), with the font encodings "
        + joinText(templateFontEncodings(templateText), ", ")
        + ": write characters these fonts cannot set (emoji, symbols, other scripts) with LaTeX commands or leave them out.\n";
    if (packages.empty())
        notes += "- Load no package: the template loads none.\n";
    else
        notes += "- Load only the template's packages (" + joinText(packages, ", ") + "); no other \\usepackage, no icon package.\n";
    notes += "- The CV must fit on two pages at most.";
    return notes;
}

std::string generationPrompt(const GenerateRequest& request, std::string_view templateText, bool photoWanted)
{
    std::string prompt;
    prompt += "You are the CV expert of Kestrova.\n";
    prompt += "\n";
    prompt += userContext(request.UserData, request.GoalJob, request.Instruction);
    prompt += "\n";
    prompt += "LATEX TEMPLATE SOURCE:\n";
    prompt += std::string(templateText) + "\n";
    prompt += "\n";
    // rulesBlock ends with a blank line, so the compilation notes start their own paragraph
    // directly after it.
    prompt += rulesBlock(photoWanted);
    prompt += compilationNotes(templateText);
    return prompt;
}

std::string repairPrompt(std::string_view failureText, std::string_view source)
{
    std::string prompt;
    prompt += "The following LaTeX code failed to compile.\n";
    prompt += "\n";
    prompt += "ERROR:\n";
    prompt += std::string(failureText) + "\n";
    prompt += "\n";
    prompt += "FAULTY CODE:\n";
    prompt += std::string(source) + "\n";
    prompt += "\n";
    prompt += "Fix ONLY the compilation error. Keep the same content and structure.\n";
    prompt += "Return ONLY the fixed LaTeX code, no markdown.";
    return prompt;
}

std::string repairPromptWithContext(std::string_view digest, std::string_view source, std::string_view userData,
    std::string_view goalJob, std::string_view instruction, std::string_view templateText, bool photoWanted)
{
    // The digest takes the place of the failure text, so this request opens with the same lines as
    // a bare repair prompt.
    std::string prompt = repairPrompt(digest, source);
    prompt += "\n";
    prompt += "Fix every error listed above, not only the first. If a package is not installed, remove it and "
              "replace each of its commands with plain text or a command of the template's packages.\n";
    prompt += "If part of the user data below is missing from the code (for example because the code was cut off), "
              "restore it in the template's structure.\n";
    prompt += "\n";
    // The user data follows the faulty code so the model can restore missing content. The template
    // text itself is not sent again; only its compilation notes are.
    prompt += userContext(userData, goalJob, instruction);
    prompt += "\n";
    prompt += rulesBlock(photoWanted);
    prompt += compilationNotes(templateText);
    return prompt;
}

std::string refinePrompt(std::string_view change, std::string_view source, const GenerateRequest& request,
    std::string_view templateText, bool photoWanted)
{
    std::string prompt;
    prompt += "You are the CV expert of Kestrova.\n";
    prompt += "\n";
    prompt += "The LaTeX code below is the user's current CV. Make this change to it:\n";
    prompt += "CHANGE REQUESTED: " + std::string(change) + "\n";
    prompt += "\n";
    prompt += "Keep everything the change does not touch as it is: the content, the order, the template's structure, "
              "commands and packages. Use only facts from the user data below; if the change asks for something "
              "the data does not hold, leave it out.\n";
    prompt += "\n";
    prompt += "CURRENT CODE:\n";
    // refineCV passes a source in which the \cvphoto call is turned back into the marker, so the
    // code matches the photo rule below.
    prompt += std::string(source) + "\n";
    prompt += "\n";
    prompt += userContext(request.UserData, request.GoalJob, request.Instruction);
    prompt += "\n";
    prompt += rulesBlock(photoWanted);
    prompt += compilationNotes(templateText);
    return prompt;
}

} // namespace kestrova::latex
