#include "app/app.hpp"
#include "app/bind_operations.hpp"
#include "bridge/dispatcher.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::test::TempFolder;

// The page's call travels through the dispatcher to ExtractFileText: the text
// resolves as a JSON string, an error rejects with its text unchanged.
TEST(ExtractFileText, AnswersThePageCall)
{
    TempFolder folder;
    const std::string notes = folder.write("notes.txt", "  Jean \"JD\" Dupont\n");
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const auto settlement = dispatcher.invoke("ExtractFileText", dumpJson(Json::array({ c.argument })));
        EXPECT_EQ(settlement.resolved, c.resolved);
        EXPECT_EQ(settlement.payload, c.payload);
    }
}
