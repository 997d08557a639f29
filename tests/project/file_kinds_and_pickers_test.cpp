/*
 * Checks two helpers: one sorts paths into editable text and script families by their names, the
 * other opens file pickers and cleans the path they return. The pickers sit behind one shared set
 * of replaceable functions, so a test installs its own set, runs a pick and puts the previous set
 * back. An answer passes from the dialog through the clean-up to the caller, and a cancelled,
 * refused or failed pick ends as no value.
 */
#include "app/project/native_file_picker_helper.h"
#include "app/platform/project_new_file_types_helper.h"

#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>

#include <QPromise>
#include <qcoro/qcorofuture.h>

using namespace orvane;

TEST(ProjectNewFileTypesHelperTest, EditableTextAndScriptFamilies)
{
    // Names without an extension, dot files and paths with backslashes count as text too.
    for (const char *text : {"notes.md", "Dockerfile", ".env", "icon.svg", ".gitignore", "a\\b\\.metadata", "lib/x.dart"})
        EXPECT_TRUE(ProjectNewFileTypesHelper::isEditableTextPath(QString::fromUtf8(text))) << text;
    // Upper-case extensions match as well; an empty path or one ending in a slash names no file
    // and is refused.
    for (const char *binary : {"logo.PNG", "font.woff2", "clip.mov", "assets/song.MP3", "", "dir/"})
        EXPECT_FALSE(ProjectNewFileTypesHelper::isEditableTextPath(QString::fromUtf8(binary))) << binary;

    EXPECT_TRUE(ProjectNewFileTypesHelper::isJavaScriptSyntaxPath(QStringLiteral("App.JSX")));
    EXPECT_TRUE(ProjectNewFileTypesHelper::isJsxSyntaxPath(QStringLiteral("App.JSX")));
    EXPECT_TRUE(ProjectNewFileTypesHelper::isTypeScriptSyntaxPath(QStringLiteral("index.d.ts")));
    // The families overlap unevenly: a .jsx file is both JavaScript and JSX, but .tsx is not in
    // the TypeScript family, although the wider script check accepts it.
    EXPECT_FALSE(ProjectNewFileTypesHelper::isTypeScriptSyntaxPath(QStringLiteral("App.tsx")));
    EXPECT_TRUE(ProjectNewFileTypesHelper::isScriptSyntaxPath(QStringLiteral("main.mts")));
    EXPECT_TRUE(ProjectNewFileTypesHelper::isScriptSyntaxPath(QStringLiteral("src\\App.tsx")));
    EXPECT_FALSE(ProjectNewFileTypesHelper::isScriptSyntaxPath(QStringLiteral("main.dart")));
}

TEST(NativeFilePickerHelperTest, SanitizesDialogOutput)
{
    using P = NativeFilePickerHelper;
    // A byte order mark, the surrounding quotes and the line ending are all removed.
    EXPECT_EQ(P::sanitizePickedPath(QStringLiteral("\uFEFF\"/home/u/out\"\r\n")), std::optional<QString>("/home/u/out"));
    // Of several lines the last one with text is used, so output printed before the path does no
    // harm.
    EXPECT_EQ(P::sanitizePickedPath(QStringLiteral("noise\r\n\r\n  /a/b  \n")), std::optional<QString>("/a/b"));
    EXPECT_EQ(P::sanitizePickedPath(QStringLiteral("'/x y'")), std::optional<QString>("/x y"));
    EXPECT_EQ(P::sanitizePickedPath(QString(QChar(0)) + QStringLiteral("/z")), std::optional<QString>("/z"));
    // When nothing but white space remains the result is no value, not an empty path.
    EXPECT_FALSE(P::sanitizePickedPath(QStringLiteral("  \r\n ")).has_value());
    EXPECT_FALSE(P::sanitizePickedPath(QString()).has_value());
}

TEST(NativeFilePickerHelperTest, OneDialogAtATimeAndFailuresGiveNone)
{
    test::LogCapture logs;
    // Keeps the fake dialog open until the test answers; it is shared because the dialog function
    // and the test both use it.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QStringList asked;
    NativeFilePickerHelper::Dialogs fake;
    fake.folder = [&asked, promise](QString description) -> QCoro::Task<std::optional<QString>> {
        asked << description;
        promise->start();
        co_return co_await promise->future();
    };
    fake.image = [](QString) -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("no display");
        // Never reached, but it makes the lambda a coroutine, so the exception is kept in the task
        // and appears when that is awaited, not at the call.
        co_return std::nullopt;
    };
    const auto previous = NativeFilePickerHelper::setDialogs(fake);

    auto first = test::observe(NativeFilePickerHelper::pickExportFolder(QStringLiteral("Choose where to export \"Shop\"")));
    ASSERT_FALSE(first->done);
    // The second request, of another kind, is refused while the first is open.
    auto second = test::observe(NativeFilePickerHelper::pickImageFile());
    ASSERT_TRUE(second->done);
    EXPECT_FALSE(second->value->has_value());

    // The raw answer has quotes and a line break, which shows that picked paths go through the
    // clean-up.
    promise->addResult(std::optional<QString>(QStringLiteral("\"/home/u/exports\"\n")));
    promise->finish();
    ASSERT_TRUE(test::pumpUntil([&] { return first->done; }));
    EXPECT_EQ(*first->value, std::optional<QString>(QStringLiteral("/home/u/exports")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Choose where to export \"Shop\"")});

    // The first dialog is closed, so this request gets through to the throwing fake; the log line
    // tells this failure from a refusal.
    const auto failed = test::runTask(NativeFilePickerHelper::pickImageFile());
    EXPECT_FALSE(failed.has_value());
    EXPECT_TRUE(logs.contains(QStringLiteral("NativeFilePickerHelper.pickImageFile: ")));
    // The set is shared by the whole process, so a fake left in place would reach later tests.
    NativeFilePickerHelper::setDialogs(previous);
}

// The desktop's own file dialog would ignore the program's theme: the
// picker is Qt's dialog, which the application's style and palette draw.
TEST(NativeFilePickerHelperTest, ThePickerIsDrawnWithTheProgramsStyle)
{
    // An empty set selects the built-in dialogs.
    const auto previous = NativeFilePickerHelper::setDialogs({});
    auto picking = test::observe(NativeFilePickerHelper::pickImageFile());
    QFileDialog *dialog = nullptr;
    // The dialog opens through the event loop, so the loop is run until a visible one turns up.
    ASSERT_TRUE(test::pumpUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<QFileDialog *>(top); shown && shown->isVisible())
                dialog = shown;
        return dialog != nullptr;
    })) << "done " << picking->done;
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    // Rejecting is what the cancel button does.
    dialog->reject();
    ASSERT_TRUE(test::pumpUntil([&] { return picking->done; }));
    EXPECT_FALSE(picking->value->has_value());
    NativeFilePickerHelper::setDialogs(previous);
}
