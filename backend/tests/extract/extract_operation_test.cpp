#include "app/app.hpp"
#include "app/bind_operations.hpp"
#include "bridge/dispatcher.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

// While a scan is read the page can ask how far it is; afterwards, whether the
// text came from a scan. Both through the dispatcher, as the page calls them.
TEST(ExtractFileText, TellsTheProgressOfAScan)
{
    App app;
    bridge::Dispatcher dispatcher;
    bindOperations(dispatcher, app);
    const auto progress = [&dispatcher] { return Json::parse(dispatcher.invoke("GetImportProgress", "[]").payload); };
    EXPECT_EQ(progress(), Json::parse(R"({"path":"","scanPage":0,"scanPages":0,"readFromScan":false})"));

    const std::string scan = test::fixture("image-only.pdf");
    std::atomic<bool> done = false;
    std::vector<Json> seen;
    std::thread poller([&] {
        while (!done) {
            Json now = progress();
            if (seen.empty() || seen.back() != now)
                seen.push_back(std::move(now));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto settlement = dispatcher.invoke("ExtractFileText", dumpJson(Json::array({ scan })));
    done = true;
    poller.join();
    EXPECT_TRUE(settlement.resolved) << settlement.payload;

    const Json reading = { { "path", scan }, { "scanPage", 1 }, { "scanPages", 1 }, { "readFromScan", false } };
    EXPECT_NE(std::find(seen.begin(), seen.end(), reading), seen.end()) << Json(seen).dump();
    EXPECT_EQ(progress(), (Json { { "path", scan }, { "scanPage", 0 }, { "scanPages", 0 }, { "readFromScan", true } }));

    // A text document afterwards is no scan.
    const std::string text = test::fixture("multipage.pdf");
    EXPECT_TRUE(dispatcher.invoke("ExtractFileText", dumpJson(Json::array({ text }))).resolved);
    EXPECT_EQ(progress(), (Json { { "path", text }, { "scanPage", 0 }, { "scanPages", 0 }, { "readFromScan", false } }));
}
