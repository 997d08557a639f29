/*
 * Checks the find bar inside the whole editor host: how it opens, how its counter follows the
 * query and the case chip, and where the keyboard goes when it closes. openHost has to run first
 * in each test, because the code editor that code points at is only there once the host is shown
 * and the file selected. The host and the tests share one ControllerFindInFile, so a reveal called
 * on it opens the bar without the shortcut.
 */
#include "app/ide/editor/development_editor_widget.h"
#include "app/ide/find/find_in_file_ruruv_bar_widget.h"
#include "scrivet/find/find_controller.h"
#include "tests/ide/editor/ruruv_editor_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Twelve "foo" of which four are written "Foo".
QString ruruvFindText()
{
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << (i % 3 == 0 ? QStringLiteral("Foo %1;").arg(i) : QStringLiteral("foo %1;").arg(i));
    return lines.join(QLatin1Char('\n'));
}

// The editor host over one file of twelve "foo", shown, with the code
// editor of that file.
class RuruvFindBarTest : public RuruvEditorTest {
protected:
    void openHost()
    {
        project.write(QStringLiteral("lib/a.dart"), ruruvFindText().toUtf8());
        DevelopmentEditorSources sources = editorHostSources(project.world);
        sources.findInFile = &findInFile;
        host = std::make_unique<DevelopmentEditorWidget>(project.session, std::move(sources));
        host->resize(1000, 700);
        host->show();
        QApplication::setActiveWindow(host.get());
        (void)QTest::qWaitForWindowExposed(host.get());
        project.select({QStringLiteral("lib/a.dart")}, QStringLiteral("lib/a.dart"));
        frames(6);
        // The cast gives null when the host shows some other body. A failed ASSERT leaves only
        // openHost, which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        code = dynamic_cast<OrvaneRuruvEditorWidget *>(host->codeBody());
        ASSERT_TRUE(code && code->editor());
    }
    void TearDown() override
    {
        // The host goes first: it was given a pointer to the fixture's findInFile, and what its
        // editor stores while closing is then discarded by the base class.
        host.reset();
        RuruvEditorTest::TearDown();
    }

    std::unique_ptr<DevelopmentEditorWidget> host;
    // Not owned: it points into the host's widgets and is invalid once the host is reset.
    OrvaneRuruvEditorWidget *code = nullptr;
};

TEST_F(RuruvFindBarTest, TheFindBarOpensInTheHeaderCountsTogglesCaseAndClosesOnEscape)
{
    ASSERT_NO_FATAL_FAILURE(openHost());
    EXPECT_FALSE(host->findBar());

    // Ctrl+F in the editor opens the bar over its find controller.
    code->editor()->codeField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(code->editor()->codeField(), Qt::Key_F, Qt::ControlModifier);
    frames(4);
    FindInFileRuruvBarWidget *bar = host->findBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->findController(), code->findController());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->findField()->hasFocus()) << "what the user types next is the query";

    QTest::keyClicks(bar->findField(), QStringLiteral("foo"));
    frames(2);
    EXPECT_EQ(bar->counter()->text(), QStringLiteral("1 of 12"));
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    // Typing the query made the first match current, so two steps lead to the third.
    EXPECT_EQ(bar->counter()->text(), QStringLiteral("3 of 12"));

    // "Aa" searches again, case-sensitive, and back.
    QTest::mouseClick(bar->caseChip(), Qt::LeftButton);
    EXPECT_EQ(code->findController()->matches().size(), 8u);
    // Only the total is checked, as which match is current after a new search is not the point
    // here.
    EXPECT_TRUE(bar->counter()->text().endsWith(QStringLiteral(" of 8")));
    QTest::mouseClick(bar->caseChip(), Qt::LeftButton);
    EXPECT_TRUE(bar->counter()->text().endsWith(QStringLiteral(" of 12")));

    // This is typed after the "foo" already in the field, so the query becomes "foozzz", the text
    // expected when the bar opens again.
    QTest::keyClicks(bar->findField(), QStringLiteral("zzz"));
    EXPECT_EQ(bar->counter()->text(), QStringLiteral("No results"));

    QTest::keyClick(bar->findField(), Qt::Key_Escape);
    frames(4);
    // The host gives null once the bar is closed, so bar is not used from here on and the later
    // checks ask the host again.
    EXPECT_FALSE(host->findBar());
    EXPECT_FALSE(findInFile.isActive());
    // The focus sits on a widget inside the code editor, so the check is for a descendant and not
    // for the editor itself.
    EXPECT_TRUE(code->isAncestorOf(QApplication::focusWidget())) << "the keyboard goes back to the code";

    // The workbench's reveal opens it again with the query kept.
    findInFile.reveal();
    frames(2);
    ASSERT_TRUE(host->findBar());
    EXPECT_EQ(host->findBar()->findField()->text(), QStringLiteral("foozzz"));
}

// The bar takes the header's place: the code below stays where it was,
// opened and closed again.
TEST_F(RuruvFindBarTest, TheCodeStaysPutWhenTheFindBarOpensAndCloses)
{
    ASSERT_NO_FATAL_FAILURE(openHost());
    // Measured in the host's coordinates, so the place of the window on the screen plays no part.
    const auto codeTop = [&] { return code->mapTo(host.get(), QPoint(0, 0)).y(); };
    const int closed = codeTop();
    findInFile.reveal();
    frames(4);
    ASSERT_TRUE(host->findBar());
    EXPECT_EQ(codeTop(), closed);
    QTest::keyClick(host->findBar()->findField(), Qt::Key_Escape);
    frames(4);
    ASSERT_FALSE(host->findBar());
    EXPECT_EQ(codeTop(), closed);
}

} // namespace
