/*
 * Checks chooseDocument, which takes a model's reply and a finish reason and returns the LaTeX
 * source it picked, a truncated flag and a reason. The first test wraps one document in prose,
 * fences, drafts or comments and expects the same document back, never judged cut. The second
 * pairs replies with finish reasons and expects an exact reason text, or none. The third expects a
 * cut reply to keep the text that arrived, without the prose and fence opener before it.
 */
#include "latex/document_choice.hpp"

#include <gtest/gtest.h>

namespace kestrova::latex {
namespace {

// A whole document whose only inner environment is closed, so it serves as both reply and expected
// source in several cases.
const std::string document = "\\documentclass{article}\n\\begin{document}\n\\begin{itemize}\\item Ada\\end{itemize}\n\\end{document}";

TEST(ChooseDocument, FindsTheDocumentInWhatModelsAnswer)
{
    struct Case {
        const char* name;
        std::string reply;
        std::string expected;
    };
    // Every case below gets STOP as finish reason, so any truncation would come from the reply
    // text alone; the expectations show that a class quoted in prose is not taken as the start,
    // and that a later full document wins over an earlier draft.
    const Case cases[] = {
        { "bare document", document, document },
        { "fenced block with prose around", "Here is your CV:\n```latex\n" + document + "\n```\nGood luck!", document },
        { "prose that echoes the rules first",
            "I will start with \\documentclass and end with \\end{document} as asked.\n\n" + document + "\nHope it helps.",
            document },
        { "prose names the class with its argument inside a sentence",
            "Use `\\documentclass{article}` here, then close with \\end{document}.\n" + document, document },
        { "a draft and then the final document", "Draft:\n\\documentclass{article}\n\\begin{document}\nDraft\\end{document}\nFinal:\n" + document,
            document },
        { "fenced document after a fenced snippet", "```latex\n\\textbf{x}\n```\n```tex\n" + document + "\n```", document },
        { "end of document inside a comment",
            "\\documentclass{article}\n\\begin{document}\n% closes with \\end{document}\nAda\n\\end{document}",
            "\\documentclass{article}\n\\begin{document}\n% closes with \\end{document}\nAda\n\\end{document}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choice = chooseDocument(c.reply, "STOP");
        EXPECT_EQ(choice.source, c.expected);
        // Streaming the reason makes a failed check show why the reply was judged cut.
        EXPECT_FALSE(choice.truncated) << choice.truncationReason;
    }
}

TEST(ChooseDocument, TellsACutReplyFromAWholeOne)
{
    struct Case {
        const char* name;
        std::string reply;
        std::string finishReason;
        std::string reason; // empty: whole
    };
    // An empty reason means the reply must count as whole: STOP in either case and an empty finish
    // reason pass, while MAX_TOKENS, a missing end of document, an unclosed environment or a stray
    // end each give the exact message listed.
    const Case cases[] = {
        { "stopped by the model", document, "STOP", "" },
        { "lower-case stop", document, "stop", "" },
        { "unknown reason", document, "", "" },
        { "output limit", document, "MAX_TOKENS", "the AI service stopped the reply early (MAX_TOKENS)" },
        { "no end of document", "```latex\n\\documentclass{article}\n\\begin{document}\nAda Love", "",
            "the reply has no \\end{document}" },
        { "environment left open", "\\documentclass{article}\n\\begin{document}\n\\begin{itemize}\\item Ada\n\\end{document}", "STOP",
            "the environment itemize is not closed" },
        { "end without begin", "\\documentclass{article}\n\\begin{document}\nAda\\end{center}\n\\end{document}", "STOP",
            "\\end{center} has no \\begin{center}" },
        { "no document at all", "I cannot help with that.", "STOP", "the reply has no \\end{document}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choice = chooseDocument(c.reply, c.finishReason);
        EXPECT_EQ(choice.truncated, !c.reason.empty());
        EXPECT_EQ(choice.truncationReason, c.reason);
    }
}

TEST(ChooseDocument, CutReplyKeepsWhatArrived)
{
    // The reply stops mid-document under MAX_TOKENS; the expected source drops the leading prose
    // and the latex fence but keeps the unfinished body as it came.
    const auto choice = chooseDocument("Sure:\n```latex\n\\documentclass{article}\n\\begin{document}\nAda Love", "MAX_TOKENS");
    EXPECT_TRUE(choice.truncated);
    EXPECT_EQ(choice.source, "\\documentclass{article}\n\\begin{document}\nAda Love");
}

} // namespace
} // namespace kestrova::latex
