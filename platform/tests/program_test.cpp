/*
 * Drives platform::runProgram with prepared argument vectors. It checks that named subcommands,
 * help, version and unknown options are all handled without calling the window-starting callback,
 * while a bare document name does reach that callback. The run helper keeps the argument strings
 * alive and builds a null-terminated argv that points into them for the length of the call. A
 * second test uses the callback to compare the icons from the installed proxy style with those of
 * its base style, with no option and with a right-to-left option.
 */
#include "platform/filenames.h"
#include "platform/qt/program.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QProxyStyle>
#include <QStyleOption>
#include <gtest/gtest.h>

#include <vector>

namespace {

// args is taken by value so that a.data() gives writable character buffers that live until
// runProgram returns; args is not changed after argv is built, so the pointers stay valid.
int run(std::vector<std::string> args, const std::vector<platform::Subcommand>& subs, bool* windowsStarted) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The trailing null follows the argv convention of main; the count passed is args.size(), so
    // the null is not counted.
    argv.push_back(nullptr);
    const platform::ProgramInfo info{"Test", "test", "A test program."};
    return platform::runProgram(static_cast<int>(args.size()), argv.data(), info, subs,
                                [&](QApplication&, const QStringList&) {
                                    *windowsStarted = true;
                                    // Returning false keeps the test from blocking in an event
                                    // loop; the flag only records that window start was reached.
                                    return false; // do not enter the event loop
                                });
}

} // namespace

TEST(Program, DispatchesSubcommandsWithoutADisplay) {
    QStringList seen;
    std::vector<platform::Subcommand> subs{
        {"echo", "TEXT", "prints TEXT",
         [&](const QStringList& a, platform::CommandIO&) {
             seen = a;
             // Exit code 2 for an empty argument list lets the test check that the command's own
             // result becomes runProgram's result.
             return a.isEmpty() ? 2 : 0;
         }},
        {"draw", "", "draws",
         [&](const QStringList&, platform::CommandIO&) {
             // The trailing true on this subcommand is what this check relies on: it returns 0
             // only if a QGuiApplication exists while the command runs.
             return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? 0 : 1;
         },
         true}};
    bool started = false;
    EXPECT_EQ(run({"test", "echo", "a", "b c"}, subs, &started), 0);
    EXPECT_EQ(seen, (QStringList{"a", "b c"}));
    // A name that is not UTF-8 reaches the command with its bytes.
    EXPECT_EQ(run({"test", "echo", "n\xff\xfe.file"}, subs, &started), 0);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(platform::encodeFileName(seen[0]), QByteArray("n\xff\xfe.file"));
    EXPECT_EQ(run({"test", "echo"}, subs, &started), 2);
    EXPECT_EQ(run({"test", "draw"}, subs, &started), 0);
    EXPECT_EQ(run({"test", "--help"}, subs, &started), 0);
    EXPECT_EQ(run({"test", "--version"}, subs, &started), 0);
    EXPECT_EQ(run({"test", "--bogus"}, subs, &started), 2);
    // No subcommand, help, version or bad option reached the window callback.
    EXPECT_FALSE(started);
    // An argument that names no subcommand is taken as a document, so the window callback runs;
    // with that callback returning false, the test expects 1.
    EXPECT_EQ(run({"test", "document.file"}, subs, &started), 1);
    EXPECT_TRUE(started);
}

// The desktop's style reads its standard pictures when first drawn; they are the pictures of the
// style it stands in for, also those made for an option (a right-to-left arrow).
TEST(Program, StandardPicturesAreTheDesktopStylesOwn) {
    std::string name = "test", document = "document.file";
    // argv points into name and document, which outlive the runProgram call.
    std::vector<char*> argv{name.data(), document.data(), nullptr};
    const platform::ProgramInfo info{"Test", "test", "A test program."};
    int compared = 0;
    platform::runProgram(2, argv.data(), info, {}, [&](QApplication&, const QStringList&) {
        // The test requires the application style to be a QProxyStyle; if it is not, nothing is
        // compared and the final count of 10 fails.
        auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
        EXPECT_NE(proxy, nullptr);
        if (!proxy)
            return false;
        QStyleOption rightToLeft;
        rightToLeft.direction = Qt::RightToLeft;
        for (const QStyleOption* option :
             {static_cast<const QStyleOption*>(nullptr), static_cast<const QStyleOption*>(&rightToLeft)})
            for (QStyle::StandardPixmap which :
                 {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_TitleBarCloseButton,
                  QStyle::SP_MessageBoxWarning, QStyle::SP_ArrowBack, QStyle::SP_LineEditClearButton}) {
                const QIcon deferred = proxy->standardIcon(which, option);
                const QIcon own = proxy->baseStyle()->standardIcon(which, option);
                EXPECT_EQ(deferred.isNull(), own.isNull()) << which;
                EXPECT_EQ(deferred.availableSizes(), own.availableSizes()) << which;
                // Rendering both icons at 16 pixels and comparing the images checks the actual
                // pixels, not only the icons' sizes and null state.
                EXPECT_EQ(deferred.pixmap(16).toImage(), own.pixmap(16).toImage()) << which;
                ++compared;
            }
        return false;
    });
    // Two options times five pixmaps gives 10; a smaller count means the callback did not run or
    // returned early.
    EXPECT_EQ(compared, 10);
}
