/*
 * Tests the LaTeX preparation steps on real files in temporary folders. photoCopyName turns a
 * user's photo path into the fixed file name written inside \cvphoto{...}. injectPhoto replaces
 * each photo marker with that call, or removes the marker, and places the copy beside the .tex
 * file. sanitize rewrites typographic characters as LaTeX and drops control bytes, and copyFile
 * copies bytes. Failures are checked by their full error text, including the step prefix and the
 * system message.
 */
#include "latex/prepare.hpp"

#include "latex_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/stat.h>

namespace kestrova::latex {
namespace {

using testing::TempDir;
using testing::exists;
using testing::readFile;
using testing::tinyPng;
using testing::writeFile;

// Only the part after the last dot of the final path component, split at either '/' or '\', can
// become the extension, lower-cased. It must be one to five ASCII letters or digits: "jpeg2"
// (five) is kept, while "hidden" (six) and "toolong" are dropped. So "portrait.tar.Gz" gives ".gz"
// and "/pics.old/portrait" gives none.
TEST(PhotoCopyName, KeepsOnlyAPlainExtensionInLowerCase)
{
    struct Case {
        std::string photo;
        std::string expected;
    };
    const Case cases[] = {
        { "/home/ada/Photos/Me.JPG", "cv_photo_profile.jpg" },
        { "C:\\Photos\\Me.PNG", "cv_photo_profile.png" },
        { "/pics.old/portrait", "cv_photo_profile" },
        { "D:\\pics.old\\portrait", "cv_photo_profile" },
        { "portrait.tar.Gz", "cv_photo_profile.gz" },
        { "/x/.hidden", "cv_photo_profile" },
        { "/x/.webp", "cv_photo_profile.webp" },
        { "/x/photo.jpeg2", "cv_photo_profile.jpeg2" },
        // The name is pasted into \cvphoto{...}: anything but ASCII letters
        // and digits, or a longer extension, gives no extension at all.
        { "/x/trailing.", "cv_photo_profile" },
        { "/x/me.jpg}\\input{/etc/passwd", "cv_photo_profile" },
        { "/x/me.p}ng", "cv_photo_profile" },
        { "/x/me.j%g", "cv_photo_profile" },
        { "/x/me.jp g", "cv_photo_profile" },
        { "/x/me.\xC3\xA9png", "cv_photo_profile" },
        { "/x/me.toolong", "cv_photo_profile" },
    };
    // SCOPED_TRACE labels any failure with the input path, so one failing case doesn't hide which
    // one it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo);
        EXPECT_EQ(photoCopyName(c.photo), c.expected);
    }
}

// The photo step on a .tex file in a temporary folder: what the file holds
// afterwards and which copy lies beside it.
TEST(InjectPhoto, ReplacesOrRemovesTheMarker)
{
    struct Case {
        const char* name;
        std::string tex;
        // Name of a photo file made in a sibling folder; empty for none.
        std::string photoFile;
        // Photo path used as it is when no photo file is made.
        std::string photoPath;
        std::string expectedTex;
        // The copy expected beside the .tex file; empty for none.
        std::string expectedCopy;
    };
    // The marker text "%% PHOTO_PLACEHOLDER" is replaced on its own, not the whole line. A third
    // '%' therefore stays in front of the call, and the spaces around a marker in mid-line remain
    // ("left  right"). Every case, including a missing file, an empty path and a folder, still
    // expects success.
    const Case cases[] = {
        { "two markers, photo given",
            "a\n%% PHOTO_PLACEHOLDER\nb\n%% PHOTO_PLACEHOLDER\n", "me.png", "",
            "a\n\\cvphoto{cv_photo_profile.png}\nb\n\\cvphoto{cv_photo_profile.png}\n", "cv_photo_profile.png" },
        { "three percent signs leave the call commented out",
            "%%% PHOTO_PLACEHOLDER\n", "me.png", "",
            "%\\cvphoto{cv_photo_profile.png}\n", "cv_photo_profile.png" },
        { "marker inside a line, no photo",
            "left %% PHOTO_PLACEHOLDER right\nnext\n", "", "",
            "left  right\nnext\n", "" },
        { "upper-case extension",
            "%% PHOTO_PLACEHOLDER\n", "ME.PNG", "",
            "\\cvphoto{cv_photo_profile.png}\n", "cv_photo_profile.png" },
        { "photo without extension in a dotted folder",
            "%% PHOTO_PLACEHOLDER\n", "pics.old/portrait", "",
            "\\cvphoto{cv_photo_profile}\n", "cv_photo_profile" },
        { "no marker, photo still copied",
            "plain text\n", "me.jpg", "",
            "plain text\n", "cv_photo_profile.jpg" },
        { "photo path naming a missing file",
            "%% PHOTO_PLACEHOLDER\nx\n", "", "/nonexistent/kestrova/photo.png",
            "\nx\n", "" },
        { "empty photo path",
            "%% PHOTO_PLACEHOLDER\n", "", "",
            "\n", "" },
        { "photo that is a folder is not copied: the marker goes, no copy is made",
            "%% PHOTO_PLACEHOLDER\n", "", "/",
            "\n", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh TempDir, so a copy left by one case cannot satisfy the file
        // checks of the next.
        TempDir dir;
        const auto tex = dir / "out/cv.tex";
        writeFile(tex, c.tex);
        std::string photo = c.photoPath;
        if (!c.photoFile.empty()) {
            // The photo goes into "photos/" and the .tex into "out/", so finding the copy in
            // "out/" proves it was copied next to the .tex file rather than left where it was.
            photo = dir / ("photos/" + c.photoFile);
            writeFile(photo, tinyPng());
        }

        ASSERT_TRUE(injectPhoto(tex, photo));

        EXPECT_EQ(readFile(tex), c.expectedTex);
        // Each candidate name is checked, so exactly the expected copy must exist and a copy under
        // a wrong extension, or none, fails.
        for (const auto* candidate : { "cv_photo_profile", "cv_photo_profile.png", "cv_photo_profile.jpg" }) {
            const bool expected = c.expectedCopy == candidate;
            EXPECT_EQ(exists(dir / (std::string("out/") + candidate)), expected) << candidate;
        }
        if (!c.expectedCopy.empty()) {
            EXPECT_EQ(readFile(dir / ("out/" + c.expectedCopy)), c.photoFile.empty() ? "" : tinyPng());
        }
    }
}

// Source and destination are the same file here. A copy that opened the destination for writing
// before reading the source would empty the photo, which is what the byte comparison below would
// catch.
TEST(InjectPhoto, PhotoThatIsItsOwnCopyIsNotTruncated)
{
    // The user picks, from the output folder, the copy a previous generation left there.
    TempDir dir;
    const auto tex = dir / "cv.tex";
    const auto photo = dir / "cv_photo_profile.png";
    writeFile(tex, "%% PHOTO_PLACEHOLDER\n");
    writeFile(photo, tinyPng());

    ASSERT_TRUE(injectPhoto(tex, photo));

    EXPECT_EQ(readFile(photo), tinyPng());
    EXPECT_EQ(readFile(tex), "\\cvphoto{cv_photo_profile.png}\n");
}

// The old 5000-byte copy is larger than the tiny PNG, so an overwrite that did not truncate would
// leave trailing 'x' bytes and fail the comparison.
TEST(InjectPhoto, ReplacesTheCopyOfAnEarlierGeneration)
{
    TempDir dir;
    const auto tex = dir / "cv.tex";
    writeFile(tex, "%% PHOTO_PLACEHOLDER\n");
    writeFile(dir / "cv_photo_profile.png", std::string(5000, 'x'));
    writeFile(dir / "new/me.png", tinyPng());

    ASSERT_TRUE(injectPhoto(tex, dir / "new/me.png"));

    EXPECT_EQ(readFile(dir / "cv_photo_profile.png"), tinyPng());
}

TEST(InjectPhoto, SpecialFilesAreNotCopied)
{
    TempDir dir;
    const auto tex = dir / "cv.tex";
    const auto fifo = dir / "photo.png";
    // A named pipe with no writer: opening or reading it for a copy would wait forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string photo : { fifo, std::string("/dev/zero") }) {
        SCOPED_TRACE(photo);
        writeFile(tex, "%% PHOTO_PLACEHOLDER\n");
        // A FIFO without a writer, or an endless device, must neither block
        // nor fill the folder: the photo is dropped like a missing one.
        auto done = std::async(std::launch::async, [&] { return injectPhoto(tex, photo); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(done.get());
        EXPECT_EQ(readFile(tex), "\n");
        // Only the .tex file and the pipe may remain, which shows no cv_photo_profile copy was
        // created for either special file.
        EXPECT_EQ(test::listTree(dir.path()), (std::vector<std::string> { "cv.tex", "photo.png" }));
    }
}

TEST(Preparation, UnreadableTexFileIsReported)
{
    TempDir dir;
    const auto tex = dir / "missing.tex";
    writeFile(dir / "me.png", tinyPng());
    // Every step reports the same text: the "reading .tex file" prefix, then the failing open with
    // its path and the system message.
    const std::string expected = "reading .tex file: open " + tex + ": No such file or directory";

    struct Case {
        const char* name;
        Status status;
    };
    // All four calls run while the array is built, before the loop checks them; the photo variant
    // fails on the .tex file even though the photo exists.
    Case cases[] = {
        { "removePlaceholder", removePlaceholder(tex) },
        { "injectPhoto without photo", injectPhoto(tex, "") },
        { "injectPhoto with photo", injectPhoto(tex, dir / "me.png") },
        { "sanitize", sanitize(tex) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.status);
        EXPECT_EQ(c.status.error().text, expected);
    }
}

TEST(Sanitize, ReplacesTypographyAndRemovesControlCharacters)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // The "s" suffix makes a std::string that keeps the embedded NUL; a plain literal would end at
    // it. Examples: en dash gives "--", em dash "---", curly double quotes `` and '', both curly
    // single quotes ', no-break space ~. Tab, CR and LF are kept, other control bytes are removed,
    // and invalid UTF-8 passes unchanged.
    const Case cases[] = {
        { "typographic characters",
            "2019\u20132021 \u201CLead\u201D \u2022 Skills\u2026",
            "2019--2021 ``Lead'' \\textbullet{} Skills\\ldots{}" },
        { "em dash, single quotes, no-break space",
            "a\u2014b \u2018x\u2019 5\u00A0km", "a---b 'x' 5~km" },
        { "NUL, form feed and the other control bytes",
            "a\0b\fc\x01\x08\x0b\x0e\x1f\x7f"s + "d", "abcd" },
        { "tab and both line breaks stay", "a\tb\r\nc\n", "a\tb\r\nc\n" },
        { "LaTeX specials and accents pass", "R&D 50% caf\u00E9 \u00A9 $x$ #1 a_b", "R&D 50% caf\u00E9 \u00A9 $x$ #1 a_b" },
        { "bytes that are not UTF-8 stay", "a\xff\xfe b\xe2\x80", "a\xff\xfe b\xe2\x80" },
        { "already sanitised", "2019--2021 ``Lead'' \\textbullet{} Skills\\ldots{}",
            "2019--2021 ``Lead'' \\textbullet{} Skills\\ldots{}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto tex = dir / "cv.tex";
        writeFile(tex, c.input);
        ASSERT_TRUE(sanitize(tex));
        EXPECT_EQ(readFile(tex), c.expected);
        // A second pass changes nothing.
        ASSERT_TRUE(sanitize(tex));
        EXPECT_EQ(readFile(tex), c.expected);
    }
}

TEST(CopyFile, ReportsAMissingSourceAndCopiesBytesExactly)
{
    TempDir dir;
    // A missing source gives the open error and must not leave an empty destination behind.
    const auto missing = copyFile(dir / "nothing", dir / "copy");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "open " + (dir / "nothing") + ": No such file or directory");
    EXPECT_FALSE(exists(dir / "copy"));

    // 300000 bytes following i*31 % 251 give a non-repeating run of byte values, including NUL at
    // i = 0, so a copy that stopped early, skipped NUL or reordered chunks would differ.
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 % 251);
    writeFile(dir / "big", big);
    // The destination already holds 400000 bytes, more than the source, so equality below also
    // proves the copy truncated it.
    writeFile(dir / "copy", std::string(400000, 'z'));
    ASSERT_TRUE(copyFile(dir / "big", dir / "copy"));
    EXPECT_EQ(readFile(dir / "copy"), big);
}

} // namespace
} // namespace kestrova::latex
