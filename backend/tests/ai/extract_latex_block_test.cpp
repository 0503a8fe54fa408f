/*
 * Checks extractLatexBlock row by row against model replies; each row names its case, the reply
 * and the exact text expected back.
 */
#include "ai/gemini_client.hpp"

#include <gtest/gtest.h>

using kestrova::ai::extractLatexBlock;

TEST(ExtractLatexBlock, CutsTheDocumentOutOfTheReply)
{
    struct Case {
        const char* what;
        std::string reply;
        std::string document;
    };
    // doc has no trailing newline, so the rows that wrap it in fences or notes expect exactly doc
    // back, with the surrounding text cut away.
    const std::string doc = "\\documentclass{article}\n\\begin{document}\nHi\n\\end{document}";
    // The rows show the rule. The text runs from the first \documentclass to the first
    // \end{document} after it, with fence markers removed even inside it. With either marker
    // missing, the whole reply comes back with fences removed and white space trimmed at both
    // ends, including Unicode spaces but not a byte-order mark.
    const Case cases[] = {
        { "bare document", doc, doc },
        { "fenced as latex", "```latex\n" + doc + "\n```\n", doc },
        { "fenced as tex", "```tex\n" + doc + "\n```", doc },
        { "bare fence", "```\n" + doc + "\n```", doc },
        { "sentence before, notes after",
            "Here is your CV:\n\n" + doc + "\n\nNotes: I used the template as given.", doc },
        // A capitalised fence loses only its backticks; its word goes with the introduction.
        { "capitalised fence", "```LaTeX\n" + doc + "\n```", doc },
        { "only the first of two documents",
            doc + "\nAnd a variant:\n\\documentclass{report}\n\\begin{document}x\\end{document}", doc },
        { "an end before the first documentclass is skipped",
            "\\end{document} stray\n" + doc + " tail", doc },
        { "fences inside the document are removed too",
            "\\documentclass{a}\n```latex x``` y ```tex z\n\\end{document}",
            "\\documentclass{a}\n x y  z\n\\end{document}" },
        { "no end: whole reply, fences off, trimmed",
            "  ```latex\n\\documentclass{article}\n\\begin{document}\nHi\n```  \n",
            "\\documentclass{article}\n\\begin{document}\nHi" },
        { "no documentclass: trimmed text", "\n\t```LaTeX\nhello\n```\n", "LaTeX\nhello" },
        { "Unicode white space trimmed", "\xC2\xA0\xE2\x80\x83 text \xE3\x80\x80\n", "text" },
        { "a byte-order mark is kept", "\xEF\xBB\xBFtext ", "\xEF\xBB\xBFtext" },
        { "empty reply", "", "" },
    };
    for (const auto& c : cases) {
        // Names the failing row in any failure report.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extractLatexBlock(c.reply), c.document);
    }
}
