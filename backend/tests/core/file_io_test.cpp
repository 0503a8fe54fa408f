/*
 * Tests the file helpers on cases ordinary use rarely reaches: a write cut short by a file-size
 * limit, a destination that is a symbolic link, paths naming a FIFO, a device, a folder or holding
 * a null byte, reading only the tail of a large file, and a scratch folder's permissions and
 * removal. The size-limit case runs in a forked child, so the limit and the ignored signal never
 * affect the test process itself.
 */
#include "core/file_io.hpp"
#include "core/scratch_folder.hpp"
#include "tests/support/test_folders.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrova;

namespace {

// Runs `body` in a child process whose files may not grow past `maxBytes`,
// as on a disk that is full; gives the child's exit status.
int withFileSizeLimit(std::size_t maxBytes, const std::function<bool()>& body)
{
    // The limit is set only in the child; the parent just waits for its exit status.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Exceeding RLIMIT_FSIZE otherwise raises SIGXFSZ and kills the child, which would give -1
        // instead of the body's answer.
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        // Soft and hard limit are both maxBytes.
        const rlimit limit { maxBytes, maxBytes };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 marks a child ended by a signal, kept apart from the body's 0 or 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WriteWholeFile, AFailedWriteLeavesTheOldFileWhole)
{
    test::TempFolder folder;
    const auto path = folder / "cv.tex";
    test::writeFile(path, "the model's document\n");
    // 4096 bytes cannot fit under a 64-byte limit; the body returns true when writeWholeFile
    // reports failure, so exit status 0 means the write failed as expected.
    const int status = withFileSizeLimit(64, [&] { return !writeWholeFile(path, std::string(4096, 'x')); });
    EXPECT_EQ(status, 0) << "the write should have failed";
    EXPECT_EQ(test::readFile(path), "the model's document\n");
    // Besides the old content surviving, no partial or temporary file may be left next to it.
    EXPECT_EQ(test::listTree(folder.path()), std::vector<std::string> { "cv.tex" });
}

TEST(WriteWholeFile, ReplacesALinkInsteadOfWritingThroughIt)
{
    test::TempFolder folder;
    test::TempFolder elsewhere;
    const auto victim = elsewhere / "victim.txt";
    test::writeFile(victim, "keep me\n");
    const auto path = folder / "cv.tex";
    std::filesystem::create_symlink(victim, path);

    ASSERT_TRUE(writeWholeFile(path, "new document\n", 0644));
    // The file the link pointed to is untouched; the link itself was replaced by a regular file.
    EXPECT_EQ(test::readFile(victim), "keep me\n");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(test::readFile(path), "new document\n");
    struct stat status {};
    ::stat(path.c_str(), &status);
    // The expected mode is 0644 less the process umask, which is read by setting it and putting it
    // back, as umask has no read-only call; with umask 022 this gives 0644.
    EXPECT_EQ(status.st_mode & 0777, 0644u & ~[] { const auto mask = ::umask(0); ::umask(mask); return mask; }());
}

TEST(ReadWholeFile, RefusesWhatIsNotARegularFile)
{
    test::TempFolder folder;
    const auto fifo = folder / "cv.txt";
    // A FIFO given a text-file name, so only its kind can reveal it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        { fifo, "open " + fifo + ": not a regular file" },
        { "/dev/zero", "open /dev/zero: not a regular file" },
        { folder.path(), "open " + folder.path() + ": not a regular file" },
        { std::string("cv.pdf\0.txt", 11), std::string("open cv.pdf\0.txt", 16) + ": the path holds a null byte" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A FIFO without a writer would block an ordinary open forever.
        auto read = std::async(std::launch::async, [&] { return readWholeFile(c.path); });
        ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto result = read.get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text, c.expected);
    }
}

TEST(ReadFileTail, KeepsTheEnd)
{
    test::TempFolder folder;
    test::writeFile(folder / "big.log", std::string(100'000, 'a') + "! The error at the end.");
    // Asking for 23 bytes returns exactly the last 23 bytes of the file.
    const auto tail = readFileTail(folder / "big.log", 23);
    ASSERT_TRUE(tail) << tail.error().text;
    EXPECT_EQ(*tail, "! The error at the end.");
    // A limit larger than the file gives all of it: 100000 plus 23 bytes.
    EXPECT_EQ(readFileTail(folder / "big.log", 1 << 20)->size(), 100'023u);
}

TEST(ScratchFolder, IsPrivateAndGoesAwayWithItsContents)
{
    std::string path;
    {
        auto scratch = ScratchFolder::create("kestrova-test-scratch");
        ASSERT_TRUE(scratch) << scratch.error().text;
        path = scratch->path();
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // Only the owner may read, write or enter the folder.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        // The subfolder then loses its write bit, so removal has to cope with a folder whose
        // entries cannot normally be deleted.
        test::writeFile(path + "/sub/file.txt", "x");
        ::chmod((path + "/sub").c_str(), 0500);
    }
    // Leaving the block destroyed the scratch object, which must have removed the folder with
    // everything inside.
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
