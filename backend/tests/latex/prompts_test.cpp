/*
 * Tests prompt building for LaTeX generation. templatePackages and templateFontEncodings scan a
 * template's text for loaded packages and fontenc encodings. compilationNotes turns those into
 * compiler instructions, and generationPrompt and repairPromptWithContext embed the user data,
 * rules and those notes. All tests share smallTemplate.
 */
#include "latex/prompts.hpp"

#include "latex_test_support.hpp"

#include <gtest/gtest.h>

namespace kestrova::latex {
namespace {

const std::string smallTemplate = "\\documentclass{article}\n"
                                  "\\usepackage[T1,T2A]{fontenc}\n"
                                  "\\usepackage[utf8]{inputenc}\n"
                                  "% \\usepackage{fontawesome5} is not used\n"
                                  "\\usepackage{xcolor,  graphicx}\\RequirePackage[hidelinks]{hyperref}\n"
                                  "\\usepackage{xcolor} 50\\% off\n"
                                  "\\begin{document}\n%% PHOTO_PLACEHOLDER\nBody\n\\end{document}\n";

TEST(TemplatePackages, ReadsTheLoadedPackagesAndEncodings)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> packages;
        std::vector<std::string> encodings;
    };
    // Packages are expected in first-seen order without repeats, and encodings in fontenc option
    // order. With no fontenc loaded, the encoding list is LaTeX's default OT1. The
    // installed-template case reads a real file, so it must change with that template.
    const Case cases[] = {
        { "lists, options, comments and repeats", smallTemplate,
            { "fontenc", "inputenc", "xcolor", "graphicx", "hyperref" }, { "T1", "T2A" } },
        { "no package: LaTeX's default encoding", "\\documentclass{article}\n\\begin{document}x\\end{document}", {},
            { "OT1" } },
        { "fontenc commented out", "%\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}", { "lmodern" }, { "OT1" } },
        { "an installed template", testing::readFile(std::string(KESTROVA_SOURCE_DIR) + "/templates/swe.tex"),
            { "fontenc", "inputenc", "textalpha", "babel", "lmodern", "geometry", "xcolor", "graphicx", "enumitem",
                "tabularx", "microtype", "hyperref", "accsupp" },
            { "LGR", "T2A", "T5", "T1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(templatePackages(c.text), c.packages);
        EXPECT_EQ(templateFontEncodings(c.text), c.encodings);
    }
}

TEST(CompilationNotes, NameTheCompilerEncodingsPackagesAndPages)
{
    // The encodings and the packages appear in the same order templatePackages and
    // templateFontEncodings return them, joined with ", ".
    EXPECT_EQ(compilationNotes(smallTemplate),
        "COMPILATION:\n"
        "- The document is compiled with pdflatex (not XeLaTeX or LuaLaTeX), with the font encodings T1, T2A: write "
        "characters these fonts cannot set (emoji, symbols, other scripts) with LaTeX commands or leave them out.\n"
        "- Load only the template's packages (fontenc, inputenc, xcolor, graphicx, hyperref); no other \\usepackage, "
        "no icon package.\n"
        "- The CV must fit on two pages at most.");
}

TEST(GenerationPrompt, KeepsEveryLineAndEndsWithTheCompilationNotes)
{
    GenerateRequest request;
    request.UserData = "Ada Lovelace";
    request.GoalJob = "Engineer";
    request.Instruction = "Short";
    const auto prompt = generationPrompt(request, smallTemplate, false);
    // The prompt must end with the last strict rule, a blank line, then exactly the notes for the
    // same template.
    EXPECT_TRUE(prompt.ends_with("- Do not invent any information not present in the user data.\n\n"
                                 + compilationNotes(smallTemplate)))
        << prompt;
    EXPECT_TRUE(prompt.starts_with("You are the CV expert of Kestrova.\n\nUSER DATA:\nAda Lovelace\n\nTARGET POSITION: Engineer\n"));
}

TEST(RepairPromptWithContext, CarriesTheRepairTheDataAndTheRules)
{
    // The expected text is repairPrompt's output plus a newline. After it come the fix
    // instructions, the user data, target and additional instructions, the photo-marker rule shown
    // for the true flag, the strict rules, and finally the compilation notes.
    const auto prompt = repairPromptWithContext("! Undefined control sequence.\nl.9 \\faPhone", "\\documentclass{article}\nCUT",
        "Ada Lovelace\nada@example.com", "Engineer", "Short", smallTemplate, true);
    EXPECT_EQ(prompt,
        repairPrompt("! Undefined control sequence.\nl.9 \\faPhone", "\\documentclass{article}\nCUT") + "\n"
        "Fix every error listed above, not only the first. If a package is not installed, remove it and replace each "
        "of its commands with plain text or a command of the template's packages.\n"
        "If part of the user data below is missing from the code (for example because the code was cut off), restore "
        "it in the template's structure.\n"
        "\n"
        "USER DATA:\n"
        "Ada Lovelace\nada@example.com\n"
        "\n"
        "TARGET POSITION: Engineer\n"
        "ADDITIONAL INSTRUCTIONS: Short\n"
        "\n"
        "IMPORTANT: The template contains %% PHOTO_PLACEHOLDER. Keep this marker EXACTLY as-is. Do NOT generate the "
        "photo command.\n"
        "\n"
        "STRICT TECHNICAL RULES:\n"
        "- Return ONLY the raw LaTeX code, no markdown or explanation.\n"
        "- Start with \\documentclass and end with \\end{document}.\n"
        "- Fill ALL sections with the provided user data.\n"
        "- Escape special LaTeX characters (&, %, $$, #, _).\n"
        "- Use standard dashes (- or --) for date ranges.\n"
        "- Do not invent any information not present in the user data.\n"
        "\n"
            + compilationNotes(smallTemplate));
    // Pins the opening of repairPrompt itself: the fixed header followed by the error text under
    // "ERROR:".
    EXPECT_TRUE(prompt.starts_with("The following LaTeX code failed to compile.\n\nERROR:\n! Undefined control sequence.\nl.9 \\faPhone\n"));
}

} // namespace
} // namespace kestrova::latex
