/*
 * Runs the project-wide search panel in its overlay layer against the app container's real
 * controllers, a temporary project folder and a fake clock. A query goes into the text field,
 * waits out the debounce on that clock and is searched in the cached files; the hits come back as
 * cards with rows, in one running order that the selection follows. Previews read their file from
 * disk on their own, so every test file is put in both places. Searches and previews end outside
 * the fake clock, which is why the tests wait for them with pumpUntil after advancing it.
 */
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/find/controller_find_in_files.h"
#include "app/ide/find/find_file_group.h"
#include "app/ide/find/find_file_group_card.h"
#include "app/ide/find/find_in_files_overlay_layer.h"
#include "app/ide/find/find_in_files_panel_widget.h"
#include "app/ide/find/find_match_preview.h"
#include "app/ide/find/find_match_row.h"
#include "app/ide/find/orvane_rounded_static_selection.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_text_controller.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The last line has no line break after it, so the text has exactly as many lines as asked for.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("line %1 of the file").arg(i));
    return lines.join(QLatin1Char('\n'));
}

class FindInFilesPanelTest : public ::testing::Test {
protected:
    // The cache and the container are shared by the whole process, so both are emptied before the
    // session is touched. The design surface is set on purpose: opening a hit has to switch away
    // from it.
    FindInFilesPanelTest()
    {
        CloudWorkspaceFileCache::clear();
        appContainer().resetForTest();
        session().openLocalProjectRoot(root.path());
        settings().setWorkbenchSurface(WorkbenchSurface::design);
    }
    ~FindInFilesPanelTest() override
    {
        // The layer goes first, while the controllers its widgets use still exist. Events and
        // after-frame work left over are then run before the container is reset beneath them.
        layer.reset();
        test::processEvents();
        AfterFrame::pump();
        CloudWorkspaceFileCache::clear();
        appContainer().resetForTest();
    }

    // Looked up on each call and not stored, because a reference kept across a reset of the
    // container would dangle.
    static ControllerFindInFiles &find() { return appContainer().read<ControllerFindInFiles>(); }
    static ControllerIdeSession &session() { return appContainer().read<ControllerIdeSession>(); }
    static ControllerIdeSettings &settings() { return appContainer().read<ControllerIdeSettings>(); }

    // On disk for the preview, in the cache for the search.
    void addFile(const QString &path, const QString &text)
    {
        // The path is relative to the project root and may name folders that do not exist yet, so
        // they are made before the file is opened.
        const QString absolute = root.filePath(path);
        QDir().mkpath(QFileInfo(absolute).path());
        QFile file(absolute);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        // The cache is given the relative path, the same form in which hits and open requests name
        // the file.
        CloudWorkspaceFileCache::putFile(text, path, QStringLiteral("p1"));
    }

    // Builds the layer on first use and reuses it after a close. The panel appears after the frame
    // that follows reveal, hence the pump before it is read.
    FindInFilesPanelWidget *open()
    {
        if (!layer) {
            layer = std::make_unique<FindInFilesOverlayLayer>(new QWidget);
            layer->resize(1200, 900);
            layer->show();
        }
        find().reveal();
        AfterFrame::pump();
        settle();
        return layer->panel();
    }
    void settle()
    {
        // Returns at once if no search is running, so a search that still waits for the debounce
        // has to be started by moving the clock first.
        test::pumpUntil([] { return !find().isSearching(); });
        test::processEvents();
    }
    // Asked for anew each time, since closing destroys the panel and its field. It needs an open
    // panel.
    QWidget *editor() { return layer->panel()->searchField()->editorWidget(); }
    void type(const QString &text)
    {
        QTest::keyClicks(editor(), text);
    }
    void key(Qt::Key key) { QTest::keyClick(editor(), key); }
    // Types, lets the debounce run out and waits for the search.
    void search(const QString &text)
    {
        // Sets the text in one go, so there is one change and one wait, unlike type, which sends
        // single keys.
        layer->panel()->textController()->setText(text);
        clock.advance(FindInFilesPanelWidget::debounceMs);
        settle();
    }
    // Joins the rows of the cards in the order shown, so an index in this list is the one
    // selectedIndex uses.
    QList<FindMatchRow *> rows() const
    {
        QList<FindMatchRow *> all;
        for (FindFileGroupCard *card : layer->panel()->groupCards())
            all.append(card->rows());
        return all;
    }

    test::FakeClock clock;
    QTemporaryDir root;
    std::unique_ptr<FindInFilesOverlayLayer> layer;
};

TEST_F(FindInFilesPanelTest, StatusLineAndBodyFollowTheSearch)
{
    addFile(QStringLiteral("lib/main.dart"), QStringLiteral("void main() {\n  runApp(app);\n}\n"));
    addFile(QStringLiteral("lib/app.dart"), QStringLiteral("class App {}\nfinal app = App();\n"));
    FindInFilesPanelWidget *panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("0 matches in project"));
    EXPECT_EQ(panel->emptyLabel()->text(), QStringLiteral("Type to search the project"));
    EXPECT_TRUE(panel->emptyLabel()->isVisibleTo(panel));
    EXPECT_EQ(panel->closeButton()->toolTip(), QStringLiteral("Close (Esc)"));
    EXPECT_EQ(panel->searchField()->hintText(), QStringLiteral("Search in project"));
    EXPECT_EQ(panel->footerShortcutLabel()->text(), QStringLiteral("In-file search: Ctrl+F"));

    // Only the second line of main.dart has this word.
    search(QStringLiteral("runApp"));
    EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("1 match in project"));
    // Case counts here: "class App {}" is no hit, so app.dart has one line and main.dart the
    // other. The card for app.dart comes first although main.dart was added first.
    search(QStringLiteral("app"));
    EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("2 matches in project"));
    ASSERT_EQ(panel->groupCards().size(), 2);
    EXPECT_EQ(panel->groupCards()[0]->nameLabel()->text(), QStringLiteral("app.dart"));
    EXPECT_EQ(panel->groupCards()[0]->countLabelView()->text(), QStringLiteral("1 match"));
    // Every line counts, not one per file.
    search(QStringLiteral("a"));
    // Both lines of each file contain an "a", which gives 2 + 2. A line with several of them, such
    // as the one with runApp(app), still counts once.
    EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("4 matches in project"));
    ASSERT_EQ(panel->groupCards().size(), 2);
    EXPECT_EQ(panel->groupCards()[0]->countLabelView()->text(), QStringLiteral("2 matches"));
    EXPECT_EQ(panel->groupCards()[1]->countLabelView()->text(), QStringLiteral("2 matches"));
    search(QStringLiteral("nowhere"));
    EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("0 matches in project"));
    EXPECT_EQ(panel->emptyLabel()->text(), QStringLiteral("No matches"));

    // A failed search says why where the count stands.
    session().resetEditorState();
    search(QStringLiteral("app"));
    // The files are still in the cache, so it is the missing project folder that makes this search
    // fail, not a lack of text.
    EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("Bad state: No project folder linked"));
    EXPECT_EQ(panel->emptyLabel()->text(), QStringLiteral("No matches"));
}

TEST_F(FindInFilesPanelTest, OneSearchRunsAQuarterSecondAfterTheLastChange)
{
    addFile(QStringLiteral("a.txt"), QStringLiteral("alpha beta\n"));
    open();
    // The generation rises by one for each search started, so differences show how many ran,
    // whatever opening the panel has used up.
    const int before = find().searchGeneration();
    for (const QChar letter : QStringLiteral("alpha")) {
        // The gaps of 100 ms are shorter than the wait of 250 ms, so every letter starts it over.
        // After the last one 100 + 149 = 249 ms pass without a search, and 1 ms more starts it.
        type(QString(letter));
        clock.advance(100);
    }
    // The query follows the field at once; just the search waits.
    EXPECT_EQ(find().query(), QStringLiteral("alpha"));
    EXPECT_EQ(find().searchGeneration(), before);
    clock.advance(149);
    EXPECT_EQ(find().searchGeneration(), before);
    clock.advance(1);
    settle();
    EXPECT_EQ(find().searchGeneration(), before + 1);
    EXPECT_EQ(find().resultCount(), 1);

    // Moving the caret counts as a change and starts the wait again.
    clock.advance(200);
    // The 200 ms before this key do not count: the search comes 200 + 50 ms after it, even though
    // the text is the same.
    key(Qt::Key_Left);
    clock.advance(200);
    EXPECT_EQ(find().searchGeneration(), before + 1);
    clock.advance(50);
    settle();
    EXPECT_EQ(find().searchGeneration(), before + 2);
}

TEST_F(FindInFilesPanelTest, ArrowsMoveTheSelectionWithinTheHitsAndEnterOpensOne)
{
    // One hit in each file, so the selection also has to cross from card to card.
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        addFile(QString::fromLatin1(name), QStringLiteral("one\ntwo needle\n"));
    FindInFilesPanelWidget *panel = open();
    // No hits: the arrows are not the panel's.
    key(Qt::Key_Down);
    EXPECT_EQ(panel->selectedIndex(), std::nullopt);

    search(QStringLiteral("needle"));
    ASSERT_EQ(find().resultCount(), 3);
    // Hits alone select nothing; the first Down then goes to index 0.
    EXPECT_EQ(panel->selectedIndex(), std::nullopt);
    key(Qt::Key_Down);
    EXPECT_EQ(panel->selectedIndex(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // The fourth Down has nowhere to go: the selection stays at 2 and does not wrap round to 0.
    key(Qt::Key_Down);
    EXPECT_EQ(panel->selectedIndex(), 2);
    EXPECT_TRUE(rows()[2]->isSelected());
    EXPECT_FALSE(rows()[0]->isSelected());

    // A finished search forgets the selection; Up then starts at the end.
    search(QStringLiteral("needle "));
    // No line has a blank after "needle", yet the hits are still there for the next key, so the
    // blank at the end of the query does not take part in the search.
    EXPECT_EQ(panel->selectedIndex(), std::nullopt);
    key(Qt::Key_Up);
    EXPECT_EQ(panel->selectedIndex(), 2);
    // Three steps up from index 2 pass 0 by one, and the selection stops there.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(panel->selectedIndex(), 0);

    search(QStringLiteral("needle"));
    // The new search has cleared the selection, so Return falls back to the first hit.
    key(Qt::Key_Return);
    EXPECT_FALSE(find().isVisible());
    AfterFrame::pump();
    test::processEvents();
    EXPECT_EQ(layer->overlay(), nullptr);
    ASSERT_FALSE(session().openRequests().isEmpty());
    // Line and column both count from 1: "needle" is on the second line, after the four characters
    // of "two ".
    EXPECT_EQ(session().openRequests().last(), (ControllerIdeSession::OpenRequest{QStringLiteral("a.txt"), 2, 5}));
}

TEST_F(FindInFilesPanelTest, EscapeClosesEvenWithoutResultsAndTheBackdropCloses)
{
    open();
    // The panel has no query and no hits here, so Escape cannot depend on a selection.
    key(Qt::Key_Escape);
    EXPECT_FALSE(find().isVisible());
    test::processEvents();
    EXPECT_EQ(layer->overlay(), nullptr);

    open();
    ASSERT_NE(layer->overlay(), nullptr);
    // A click inside the panel must not reach the backdrop behind it and close the overlay.
    QTest::mouseClick(layer->panel(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(find().isVisible());
    QTest::mouseClick(layer->overlay(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(find().isVisible());
}

TEST_F(FindInFilesPanelTest, HoveringARowSelectsAndPreviewsItAndLeavingKeepsIt)
{
    addFile(QStringLiteral("src/a.js"), numberedLines(100).replace(QStringLiteral("line 50 of"), QStringLiteral("line 50 xx of")));
    addFile(QStringLiteral("src/b.js"), QStringLiteral("first\nxx second\n"));
    FindInFilesPanelWidget *panel = open();
    search(QStringLiteral("xx"));
    ASSERT_EQ(rows().size(), 2);
    // A preview exists only once a row is selected, and the search has selected none.
    EXPECT_EQ(panel->preview(), nullptr);

    QWidget *window = layer.get();
    FindMatchRow *second = rows()[1];
    // The move is sent to the layer in its own coordinates, so the row learns of it in the way a
    // real pointer would tell it.
    QTest::mouseMove(window, second->mapTo(window, QPoint(50, 10)));
    test::processEvents();
    EXPECT_TRUE(second->isHovered());
    EXPECT_EQ(panel->selectedIndex(), 1);
    ASSERT_NE(panel->preview(), nullptr);
    test::pumpUntil([&] { return !panel->preview()->isLoading(); });
    EXPECT_EQ(panel->preview()->headerLabel()->text(), QStringLiteral("src/b.js:2"));

    // A corner away from the rows: the hover ends, but the selection and its preview stay for the
    // keyboard to go on from.
    QTest::mouseMove(window, QPoint(5, 5));
    test::processEvents();
    EXPECT_FALSE(second->isHovered());
    EXPECT_EQ(panel->selectedIndex(), 1);

    // The first file's hit: the window centres on line 50.
    key(Qt::Key_Up);
    // Up goes from index 1 to 0, which is the other file, so a new read has to end before the
    // gutter is compared.
    ASSERT_NE(panel->preview(), nullptr);
    test::pumpUntil([&] { return !panel->preview()->isLoading(); });
    test::renderIfAsked(layer.get(), QStringLiteral("find_in_files_panel"));
    // Seven lines, three on each side of 50, and a row of dots at either end for what is left out.
    EXPECT_EQ(panel->preview()->shownGutter(),
              (QStringList{QStringLiteral("···"), QStringLiteral("47"), QStringLiteral("48"), QStringLiteral("49"),
                           QStringLiteral("50"), QStringLiteral("51"), QStringLiteral("52"), QStringLiteral("53"),
                           QStringLiteral("···")}));
}

TEST_F(FindInFilesPanelTest, ThePreviewCentresTheHitInAWindowOfSevenLines)
{
    EXPECT_EQ(FindMatchPreview::visibleLineCapacity(), 7);
    const struct {
        int line;
        int lineCount;
        int firstShown;
        int lastShown;
    } windows[] = {{50, 100, 47, 53}, {1, 3, 1, 3}, {100, 100, 94, 100}, {1, 100, 1, 7}, {4, 5, 1, 5}};
    for (const auto &c : windows) {
        const FindMatchPreview::LineWindow window = FindMatchPreview::centeredLineWindow(c.line, c.lineCount);
        EXPECT_EQ(window.start + 1, c.firstShown) << c.line << " of " << c.lineCount;
        EXPECT_EQ(window.end, c.lastShown) << c.line << " of " << c.lineCount;
    }
    // The width goes by the digits of the largest number shown: 103 and 100 need three and give
    // 34, while 7 needs one and gives 17.
    EXPECT_EQ(FindMatchPreview::lineNumberGutterWidth(97, 103), 34);
    EXPECT_EQ(FindMatchPreview::lineNumberGutterWidth(1, 7), 17);
    EXPECT_EQ(FindMatchPreview::lineNumberGutterWidth(94, 100), 34);

    // What a preview shows at the ends of a file.
    addFile(QStringLiteral("short.txt"), QStringLiteral("a\nb\nc"));
    addFile(QStringLiteral("long.txt"), numberedLines(100));
    const CodeEditorThemePalette &palette = settings().codeEditorPalette();
    FindMatchPreview shortFile(FindInFilesMatchModel{QStringLiteral("short.txt"), 1, 1, QStringLiteral("a")}, palette);
    FindMatchPreview longFile(FindInFilesMatchModel{QStringLiteral("long.txt"), 100, 1, QString()}, palette);
    // This file was never written, so its read fails; loading must end all the same, or the wait
    // below would run out.
    FindMatchPreview missing(FindInFilesMatchModel{QStringLiteral("gone.txt"), 1, 1, QString()}, palette);
    test::pumpUntil([&] { return !shortFile.isLoading() && !longFile.isLoading() && !missing.isLoading(); });
    EXPECT_EQ(shortFile.shownGutter(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(longFile.shownGutter(),
              (QStringList{QStringLiteral("···"), QStringLiteral("94"), QStringLiteral("95"), QStringLiteral("96"),
                           QStringLiteral("97"), QStringLiteral("98"), QStringLiteral("99"), QStringLiteral("100")}));
    EXPECT_EQ(longFile.gutterWidth(), 34);
    // The message takes the place of the line numbers as the single row.
    EXPECT_EQ(missing.shownGutter(), QStringList{QStringLiteral("Could not read file")});

    // Another hit in the same file moves the window without a new read.
    longFile.setMatch(FindInFilesMatchModel{QStringLiteral("long.txt"), 1, 1, QString()});
    // Checked with no events run in between: a new read would still be loading at this point.
    EXPECT_FALSE(longFile.isLoading());
    EXPECT_EQ(longFile.shownGutter().first(), QStringLiteral("1"));
    EXPECT_EQ(longFile.shownGutter().last(), QStringLiteral("···"));
}

TEST_F(FindInFilesPanelTest, PreviewLinesTakeTheEditorsColoursForTheFileLanguage)
{
    addFile(QStringLiteral("lib/card.dart"), QStringLiteral("class Card {}\n"));
    addFile(QStringLiteral("notes.txt"), QStringLiteral("class Card {}\n"));
    const CodeEditorThemePalette &palette = settings().codeEditorPalette();
    // The same text under two names, so a difference in colour can come from the file's extension
    // alone.
    FindMatchPreview dart(FindInFilesMatchModel{QStringLiteral("lib/card.dart"), 1, 7, QString()}, palette);
    FindMatchPreview text(FindInFilesMatchModel{QStringLiteral("notes.txt"), 1, 7, QString()}, palette);
    test::pumpUntil([&] { return !dart.isLoading() && !text.isLoading(); });
    // Finds the code by object name; both files have a single line of text to show.
    auto firstCode = [](const FindMatchPreview &preview) {
        return preview.findChild<OrvaneRoundedStaticSelection *>(QStringLiteral("findPreviewCode"));
    };
    ASSERT_NE(firstCode(dart), nullptr);
    ASSERT_NE(firstCode(text), nullptr);
    const QList<QTextLayout::FormatRange> formats = firstCode(dart)->formats();
    ASSERT_FALSE(formats.isEmpty());
    // "class" is a keyword in the palette's keyword colour.
    EXPECT_EQ(formats.first().start, 0);
    EXPECT_EQ(formats.first().length, 5);
    EXPECT_EQ(formats.first().format.foreground().color(), CodeEditorThemePalette::color(palette.keyword));
    EXPECT_TRUE(firstCode(dart)->isHighlighted());
    // A plain text file gets no formats at all, not even for a word that is a keyword elsewhere.
    EXPECT_TRUE(firstCode(text)->formats().isEmpty());
}

TEST_F(FindInFilesPanelTest, HitsGroupByFileWithTheFolderBesideTheName)
{
    // The two hits in b.txt are kept apart on purpose, to show that grouping does not need the
    // hits of a file to be neighbours.
    const QList<FindInFilesMatchModel> results{
        {QStringLiteral("b.txt"), 1, 1, QString()},
        {QStringLiteral("lib/a.dart"), 2, 1, QString()},
        {QStringLiteral("b.txt"), 3, 1, QString()},
    };
    const QList<FindFileGroup> groups = FindFileGroup::groupResults(results);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].path, QStringLiteral("b.txt"));
    ASSERT_EQ(groups[0].entries.size(), 2);
    // The flat index is the place in the ungrouped list: b.txt holds 0 and 2, a.dart holds 1.
    // Groups stand in the order in which their files first appear.
    EXPECT_EQ(groups[0].entries[1].flatIndex, 2);
    EXPECT_EQ(groups[1].entries[0].flatIndex, 1);

    // A file at the top has no label at all, not an empty one. Leading and doubled slashes leave
    // no empty parts in the label.
    const struct {
        const char *path;
        std::optional<QString> label;
    } parents[] = {{"main.dart", std::nullopt},
                   {"lib/main.dart", QStringLiteral("lib")},
                   {"lib/src/main.dart", QStringLiteral("lib/src")},
                   {"/lib//src/x/main.dart", QStringLiteral("lib/src/x")}};
    for (const auto &c : parents)
        EXPECT_EQ(FindFileGroupCard::parentLabel(QString::fromLatin1(c.path)), c.label) << c.path;
    EXPECT_EQ(FindFileGroupCard::countLabel(1), QStringLiteral("1 match"));
    EXPECT_EQ(FindFileGroupCard::countLabel(3), QStringLiteral("3 matches"));
}

TEST_F(FindInFilesPanelTest, OpeningAHitShowsItInTheEditorAndReopeningSearchesTheOldQueryAgain)
{
    addFile(QStringLiteral("lib/src/widgets/card.dart"), QStringLiteral("import 'x';\n\nclass Card {}\n"));
    FindInFilesPanelWidget *panel = open();
    search(QStringLiteral("Card"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_TRUE(settings().isDesignWorkbench());
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    EXPECT_EQ(settings().workbenchSurface(), WorkbenchSurface::dev);
    // Both levels above the file have to be open, or its row would stay hidden in the explorer.
    EXPECT_TRUE(session().expandedExplorerFolders().contains(QStringLiteral("lib/src/widgets")));
    EXPECT_TRUE(session().expandedExplorerFolders().contains(QStringLiteral("lib/src")));
    ASSERT_FALSE(session().openRequests().isEmpty());
    EXPECT_EQ(session().openRequests().last(),
              (ControllerIdeSession::OpenRequest{QStringLiteral("lib/src/widgets/card.dart"), 3, 7}));
    EXPECT_EQ(session().activeFilePath(), QStringLiteral("lib/src/widgets/card.dart"));
    EXPECT_FALSE(find().isVisible());
    test::processEvents();
    // The panel is destroyed on closing, so the pointer from before is stale and is fetched again
    // after the next reveal.
    EXPECT_EQ(layer->panel(), nullptr);
    (void)panel;

    const int before = find().searchGeneration();
    // Called directly and not through open(), whose settle would let the search end before its
    // start could be checked.
    find().reveal();
    AfterFrame::pump();
    panel = layer->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel, nullptr);
    EXPECT_EQ(panel->textController()->text(), QStringLiteral("Card"));
    // All four characters are selected, so typing replaces the old query.
    EXPECT_EQ(panel->textController()->selection(), (TextSelection{0, 4}));
    // Reopening starts this search at once; the clock has not moved, so no debounce is involved.
    EXPECT_EQ(find().searchGeneration(), before + 1);
    settle();
    EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("1 match in project"));
    // Copying and selecting the query were changes too: one more search follows.
    clock.advance(FindInFilesPanelWidget::debounceMs);
    EXPECT_EQ(find().searchGeneration(), before + 2);
    // Waits for the second search, so that none is still running when the fixture is taken down.
    settle();
}

} // namespace
} // namespace orvane
