/*
 * Drives the command palette with key and mouse events and checks which rows it lists, which row
 * is selected and what running a row does. The fixture puts a page inside the palette layer and
 * the layer inside a messenger, which is the window. The page's callbacks write to one journal,
 * together with whether the palette was open at that moment, so a test can check the order of
 * closing and running. Command lists come from the shared registry, and the extension test changes
 * the shared extension host, so it has to put that back before it ends.
 */
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/ide/workbench/ide_command_palette_layer.h"
#include "app/ide/workbench/ide_command_palette_widget.h"
#include "app/ide/workbench/ide_command_registry.h"
#include "app/ide/workbench/orvane_extension_host.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The open state is read when the note is written, not when the callback is set up. The entry is
// taken by value because a coroutine keeps its own copy of such parameters, while journal and
// layer are plain pointers that must outlive the task.
QCoro::Task<void> paletteTestNote(QStringList *journal, QString entry, const IdeCommandPaletteLayer *layer)
{
    journal->append(entry + (layer->isOpen() ? QStringLiteral(" (palette open)") : QStringLiteral(" (palette closed)")));
    co_return;
}

// Makes the parent folders first, since opening a file for writing does not create them. A short
// write counts as failure too, so a test stops before it loads a half-written file.
bool paletteTestWrite(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

class IdeCommandPaletteTest : public ::testing::Test {
protected:
    IdeCommandPaletteTest()
    {
        // Comes before any widget is built, so that nothing left by an earlier test is picked up.
        appContainer().resetForTest();
        auto *page = new QWidget;
        pageField = new QLineEdit(page);
        // The lambda captures the fixture, not the layer, because the layer pointer is still null
        // here; it is read when the callback runs.
        layer = new IdeCommandPaletteLayer(page, [this] { return paletteTestNote(&journal, QStringLiteral("leave"), layer); });
        layer->setOpenSettings([this] { return paletteTestNote(&journal, QStringLiteral("settings"), layer); });
        layer->setSaveToCloud([this] { return paletteTestNote(&journal, QStringLiteral("save"), layer); });
        messenger = std::make_unique<OrvaneScaffoldMessenger>(layer);
        messenger->resize(1200, 900);
        messenger->show();
    }
    ~IdeCommandPaletteTest() override
    {
        // The window goes first, then the events and after-frame callbacks it left behind are run,
        // and the container is reset last, so those late callbacks still find it in place.
        messenger.reset();
        test::processEvents();
        AfterFrame::pump();
        appContainer().resetForTest();
    }

    IdeCommandPaletteWidget *openPalette()
    {
        // Without the pump, work that opening puts off until after the frame would not be done
        // when a test looks at focus or rows. The result can be null, so check it before use.
        layer->open();
        AfterFrame::pump();
        return layer->palette();
    }
    // Typing adds to the text already in the field, and the palette must be open, as its field is
    // used without a check.
    void typeQuery(const QString &text) { QTest::keyClicks(layer->palette()->queryField(), text); }
    void press(Qt::Key key) { QTest::keyClick(layer->palette()->queryField(), key); }
    // Reads the labels on screen, not the result list, so it also shows that the rows were rebuilt
    // in the order of the results.
    QStringList titles() const
    {
        QStringList shown;
        for (QWidget *row : layer->palette()->rowWidgets())
            shown.append(row->findChild<QLabel *>(QStringLiteral("commandPaletteTitle"))->text());
        return shown;
    }

    // Declared first, so the clock exists before the constructor builds the widgets and outlives
    // the other members.
    test::FakeClock clock;
    QStringList journal;
    QLineEdit *pageField = nullptr;
    IdeCommandPaletteLayer *layer = nullptr;
    std::unique_ptr<OrvaneScaffoldMessenger> messenger;
};

TEST_F(IdeCommandPaletteTest, TypingNarrowsAndRanksTheCommands)
{
    IdeCommandPaletteWidget *palette = openPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->queryField()->placeholderText(), QStringLiteral("Type a command…"));
    EXPECT_EQ(messenger->focusWidget(), palette->queryField());
    // An empty query lists the whole registry. The bound below is a minimum, because the registry
    // is shared and may hold more than the built-in commands.
    EXPECT_EQ(palette->rowWidgets().size(), IdeCommandRegistry::instance().commands().size());
    EXPECT_GE(palette->rowWidgets().size(), 24);

    // The titles expected at the top, in order. Further matches may follow, so just that many rows
    // are compared: two for "sav".
    const struct {
        const char *query;
        QStringList leading;
    } rankings[] = {
        {"find", {QStringLiteral("Find All References"), QStringLiteral("Find in File"), QStringLiteral("Find in Files")}},
        {"sav", {QStringLiteral("Save"), QStringLiteral("Toggle Format on Save")}},
    };
    test::renderIfAsked(messenger.get(), QStringLiteral("command_palette"));
    for (const auto &c : rankings) {
        palette->queryField()->clear();
        typeQuery(QString::fromLatin1(c.query));
        EXPECT_EQ(titles().mid(0, c.leading.size()), c.leading) << c.query;
        if (QString::fromLatin1(c.query) == QStringLiteral("find")) {
            EXPECT_EQ(titles().size(), 3);
        }
        EXPECT_EQ(palette->selectedIndex(), 0);
    }

    palette->queryField()->clear();
    typeQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(palette->rowWidgets().isEmpty());
    EXPECT_TRUE(palette->emptyLabel()->isVisibleTo(palette));
    EXPECT_EQ(palette->emptyLabel()->text(), QStringLiteral("No matching commands"));
    // With no row to select, Return must run nothing and Down must not move to a row that does not
    // exist; the palette stays open.
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    EXPECT_TRUE(layer->isOpen());
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(IdeCommandPaletteTest, ArrowsWrapAroundAndTypingReturnsToTheFirstRow)
{
    IdeCommandPaletteWidget *palette = openPalette();
    typeQuery(QStringLiteral("find"));
    ASSERT_EQ(palette->results().size(), 3);
    // With three rows, Up from row 0 wraps to row 2, and Down from row 2 wraps to row 0.
    press(Qt::Key_Up);
    EXPECT_EQ(palette->selectedIndex(), 2);
    press(Qt::Key_Down);
    EXPECT_EQ(palette->selectedIndex(), 0);
    press(Qt::Key_Down);
    EXPECT_EQ(palette->selectedIndex(), 1);
    // The text is now "find f". The same three commands match, so the selection going from 1 to 0
    // is due to the typing and not to a shorter list.
    typeQuery(QStringLiteral(" f"));
    EXPECT_EQ(palette->results().size(), 3);
    EXPECT_EQ(palette->selectedIndex(), 0);

    press(Qt::Key_Escape);
    EXPECT_FALSE(layer->isOpen());
    // Each opening starts over.
    palette = openPalette();
    EXPECT_TRUE(palette->queryField()->text().isEmpty());
    EXPECT_EQ(palette->selectedIndex(), 0);
    // A press on the scrim closes it, one on the card does not.
    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(layer->isOpen());
    QTest::mouseClick(layer->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(layer->isOpen());
}

TEST_F(IdeCommandPaletteTest, TheShortcutOpensItAndTheSettingsCommandClosesItFirst)
{
    // A shortcut reaches the active window, so wait for that, and give the page's own field the
    // focus to show that the palette opens from there.
    messenger->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(messenger.get()));
    pageField->setFocus();
    test::pressOnKeyboard(messenger->windowHandle(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(layer->isOpen());
    AfterFrame::pump();

    typeQuery(QStringLiteral("open settings"));
    ASSERT_FALSE(layer->palette()->results().isEmpty());
    press(Qt::Key_Return);
    test::processEvents();
    // The note says closed, so the palette was gone before the page's callback ran.
    EXPECT_EQ(journal, QStringList{QStringLiteral("settings (palette closed)")});

    // Save and Leave go through the page as well.
    for (const char *query : {"leave project", "save upload"}) {
        openPalette();
        typeQuery(QString::fromLatin1(query));
        press(Qt::Key_Return);
        test::processEvents();
    }
    EXPECT_EQ(journal, (QStringList{QStringLiteral("settings (palette closed)"), QStringLiteral("leave (palette closed)"),
                                    QStringLiteral("save (palette closed)")}));
}

TEST_F(IdeCommandPaletteTest, ExtensionsAddCommandsBesideTheBuiltInsAndTheirMessageIsPlainText)
{
    QTemporaryDir support;
    QTemporaryDir cwd;
    OrvaneExtensionHost &host = OrvaneExtensionHost::instance();
    host.setRoots(OrvaneExtensionHost::Roots{support.path(), cwd.path()});
    const QString extensions = QDir(support.path()).filePath(QStringLiteral("extensions"));
    // This extension's id and command id join to workbench.findInFiles, which a built-in command
    // already has. The built-in one must stay, with no second row beside it.
    ASSERT_TRUE(paletteTestWrite(QDir(extensions).filePath(QStringLiteral("workbench/orvane.extension.json")),
                                 R"({"id": "workbench", "contributes": {"commands": [
                                     {"id": "findInFiles", "title": "Find in Files", "script": "x.sh"}]}})"));
    // The script does exist, so a missing file cannot be why the extension's command is absent.
    ASSERT_TRUE(paletteTestWrite(QDir(extensions).filePath(QStringLiteral("workbench/x.sh")), "echo taken\n"));
    ASSERT_TRUE(paletteTestWrite(QDir(extensions).filePath(QStringLiteral("greeter/orvane.extension.json")),
                                 R"({"id": "greeter", "name": "Greeter", "contributes": {"commands": [
                                     {"id": "hello", "title": "Say Hello", "script": "hello.sh"}]}})"));
    ASSERT_TRUE(paletteTestWrite(QDir(extensions).filePath(QStringLiteral("greeter/hello.sh")),
                                 "echo '<b>hello</b> <img src=x> from a very long line of output'\n"));
    // Has to finish before the palette opens, or the new command might not be listed yet.
    test::runTask(host.reload(std::nullopt));

    IdeCommandPaletteWidget *palette = openPalette();
    typeQuery(QStringLiteral("find in files"));
    ASSERT_EQ(palette->results().size(), 1);
    EXPECT_EQ(palette->results().first().id, QStringLiteral("workbench.findInFiles"));
    EXPECT_FALSE(palette->results().first().extensionId);
    EXPECT_EQ(palette->rowWidgets().first()->findChild<QLabel *>(QStringLiteral("commandPaletteSubtitle")), nullptr);

    palette->queryField()->clear();
    typeQuery(QStringLiteral("hello"));
    ASSERT_EQ(palette->results().size(), 1);
    QLabel *subtitle = palette->rowWidgets().first()->findChild<QLabel *>(QStringLiteral("commandPaletteSubtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text(), QStringLiteral("Extension: Greeter"));
    EXPECT_EQ(subtitle->textFormat(), Qt::PlainText);
    // The palette closes at once, while the script runs in a process of its own, so its message
    // has to be waited for.
    press(Qt::Key_Return);
    EXPECT_FALSE(layer->isOpen());
    ASSERT_TRUE(test::pumpUntil([&] { return messenger->current().has_value(); }, 30000));
    // The tags arrive as literal characters, and the line break that echo adds is gone.
    EXPECT_EQ(messenger->current()->content, QStringLiteral("<b>hello</b> <img src=x> from a very long line of output"));
    EXPECT_EQ(messenger->current()->contentMaxLines, 3);
    ASSERT_NE(messenger->snackBarText(), nullptr);
    EXPECT_EQ(messenger->snackBarText()->text(), messenger->current()->content);

    // The host outlives this test. Reloading from a folder that was never created takes the two
    // extensions out again, while the temporary folders still exist.
    const QString empty = QDir(cwd.path()).filePath(QStringLiteral("none"));
    host.setRoots(OrvaneExtensionHost::Roots{empty, empty});
    test::runTask(host.reload(std::nullopt));
}

} // namespace
} // namespace orvane
