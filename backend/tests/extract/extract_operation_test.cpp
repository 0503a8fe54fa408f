#include "app/app.hpp"
#include "app/bind_operations.hpp"
#include "bridge/dispatcher.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrova;
using kestrova::test::TempFolder;

// The page's call travels through the dispatcher to ExtractFileText: the text
// resolves as a JSON string, an error rejects with its text unchanged.
TEST(ExtractFileText, AnswersThePageCall)
{
    TempFolder folder;
    const std::string notes = folder.write("notes.txt", "  Jean \"JD\" Dupont\n");
    const std::string fifo = folder.file("cv.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifoPdf = folder.file("cv.pdf");
    ASSERT_EQ(::mkfifo(fifoPdf.c_str(), 0600), 0);
    App app;
    bridge::Dispatcher dispatcher;
    bindOperations(dispatcher, app);

    struct Case {
        std::string argument;
        bool resolved;
        std::string payload;
    };
    const Case cases[] = {
        // Nothing chosen: the file system is not asked (an empty path would
        // otherwise be "file not found: ").
        { "", false, "no file selected" },
        { notes, true, R"("Jean \"JD\" Dupont")" },
        { folder.file("missing.pdf"), false, "file not found: " + folder.file("missing.pdf") },
        { test::fixture("multipage.pdf"), true,
            R"("Première page : Jean Dupont, ingénieur.\nSecond page: Python and C++ developer.\nThird page: références disponibles.")" },
        { test::fixture("encrypted.pdf"), false, "failed to open PDF: the document is encrypted and needs a password" },
        // Special files are refused before they are read: a FIFO would block
        // the call for ever.
        { fifo, false, "failed to read text file: open " + fifo + ": not a regular file" },
        { fifoPdf, false, "failed to open PDF: open " + fifoPdf + ": not a regular file" },
        // The system would open "…/notes.txt" while the extension checked is ".pdf".
        { notes + std::string(1, '\0') + ".pdf", false, "the file path holds a null byte" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const auto settlement = dispatcher.invoke("ExtractFileText", dumpJson(Json::array({ c.argument })));
        EXPECT_EQ(settlement.resolved, c.resolved);
        EXPECT_EQ(settlement.payload, c.payload);
    }
}
