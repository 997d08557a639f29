/*
 * Hosts the review bar in a real editor widget and checks when it appears, where it sits and which
 * colours it takes. The fixture sets up one file with an AI baseline, and showEditor installs a
 * factory that builds the bar on the fake services. Tests then change the session or the theme,
 * let frames and events settle, and look at the editor's current bar.
 */
#include "app/core/after_frame.h"
#include "app/ide/diff/editor_diff_review_widget.h"
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/development_editor_widget.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/ide/diff/editor_diff_review_fakes.h"
#include "tests/ide/editor/editor_host_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Frame callbacks and events can queue more of each other, so several rounds run where one could
// stop halfway.
void reviewHostSettle()
{
    for (int i = 0; i < 3; ++i) {
        AfterFrame::pump();
        processEvents();
    }
}

// One file with an AI baseline, and the editor that hosts its review bar.
class EditorDiffReviewHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The project file and both fake copies get the same text; only the baseline differs, so
        // the review has a change to show.
        project.write(path, "void main() {}\n");
        services.disk.insert(path, QStringLiteral("void main() {}\n"));
        services.assistant.insert(path, QStringLiteral("void main() {}\n"));
        project.session.setAiDiffBaseline(path, QStringLiteral("void main() => 0;\n"));
    }
    std::unique_ptr<DevelopmentEditorWidget> showEditor(DevelopmentEditorSources sources)
    {
        auto editor = std::make_unique<DevelopmentEditorWidget>(project.session, std::move(sources));
        // The factory captures the fixture and the bar keeps using its session and services, so
        // the editor must go before the fixture does. Each test holds the editor in a local
        // unique_ptr, which ensures that.
        editor->setReviewBarFactory([this](const QString &file, QWidget *parent) -> QWidget * {
            return new EditorDiffReviewWidget(file, project.session, services, CodeDiffPalette(), parent);
        });
        editor->resize(900, 600);
        editor->show();
        project.select({path}, path);
        reviewHostSettle();
        return editor;
    }

    // Declared first, so the clock is in place before the project and services are built and is
    // destroyed after them.
    FakeClock clock;
    EditorHostProject project;
    FakeEditorDiffReviewServices services;
    const QString path = QStringLiteral("lib/main.dart");
};

// The editor floats the bar over the code editor only while the file's
// review is open, 8 pixels in from its left, top and right edges.
TEST_F(EditorDiffReviewHost, TheBarFloatsOverTheCodeEditorWhileTheReviewIsOpen)
{
    auto editor = showEditor(editorHostSources(project.world));
    EXPECT_EQ(editor->reviewBar(), nullptr);

    project.session.openDiffReview(path);
    reviewHostSettle();
    auto *bar = qobject_cast<EditorDiffReviewWidget *>(editor->reviewBar());
    ASSERT_NE(bar, nullptr);
    // The body is the parent, so the position and width below are measured in the body's
    // coordinates.
    EXPECT_EQ(bar->parentWidget(), editor->body());
    EXPECT_TRUE(bar->property("reviewBarKey").toString().endsWith(QStringLiteral("|lib/main.dart|review-bar")));
    EXPECT_EQ(bar->geometry().topLeft(), QPoint(8, 8));
    // Eight pixels on each side: a body 900 wide gives a bar 884 wide.
    EXPECT_EQ(bar->width(), editor->body()->width() - 16);
    EXPECT_TRUE(bar->isShowingReview());

    project.session.clearDiffReview(path);
    reviewHostSettle();
    EXPECT_EQ(editor->reviewBar(), nullptr);
}

// The bar takes the chosen editor theme's diff colours, and follows a change.
TEST_F(EditorDiffReviewHost, TheBarsColoursFollowTheEditorTheme)
{
    project.session.openDiffReview(path);
    // Set before the editor exists, so the first round checks the starting theme and the second a
    // change made while the bar is showing.
    project.world->theme = CodeEditorThemeId::dracula;
    auto editor = showEditor(editorHostSources(project.world));

    for (const CodeEditorThemeId chosen : {CodeEditorThemeId::dracula, CodeEditorThemeId::oneDarkPro}) {
        SCOPED_TRACE(int(chosen));
        project.world->theme = chosen;
        // The new theme is assigned before the notification, so listeners that look it up find the
        // chosen one.
        project.world->assistant.notifyListeners();
        reviewHostSettle();
        // Fetched again in each round, so the check holds whether the editor recolours its bar or
        // builds another.
        auto *bar = qobject_cast<EditorDiffReviewWidget *>(editor->reviewBar());
        ASSERT_NE(bar, nullptr);
        const CodeDiffPalette expected = EditorDiffReviewWidget::paletteFromTheme(CodeEditorThemes::byId(chosen));
        EXPECT_EQ(bar->diffPalette().addition, expected.addition);
        EXPECT_EQ(bar->diffPalette().deletion, expected.deletion);
        EXPECT_EQ(bar->diffPalette().addedBackground, expected.addedBackground);
    }
}

} // namespace
