/*
 * Exercises the docs preview against real files in a temporary project and against cloud files
 * held in a cache or served by fake routes. The widget tests write or cache a source, build a
 * preview from its path and project root, then look up child widgets by object name to see which
 * kind, prose, report, diagram or notice came out. The cloud tests share one static file cache, so
 * they clear it around their work, and the pull test also drives a fake clock to decide when an
 * answer arrives. The helper tests need no widget: they pin which paths count as docs, how a kind
 * is chosen and labelled, and how fenced blocks are split from prose.
 */
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/core/after_frame.h"
#include "app/ide/editor/docs_preview_helper.h"
#include "app/ide/editor/docs_preview_widget.h"
#include "app/ide/editor/docs_source_mode_bar.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Searches all descendants by object name. A missing label gives a null string, which compares
// equal to empty text, so expecting an empty result passes both when the label is gone and when it
// is blank.
QString docsTestLabel(const QWidget &view, const char *name)
{
    const auto *label = view.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// Reads the title of the notice shown in place of content; an empty result means no notice is up.
QString docsTestMessage(const QWidget &view)
{
    return docsTestLabel(view, "mediaPanelTitle");
}

// Each test gets a fresh fixture and so its own project folder, which is removed when the fixture
// is destroyed.
class DocsPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    // The path is relative to the project root. A failed ASSERT here returns from this helper
    // only: the test is marked failed but its body runs on.
    void put(const QString &path, const QString &text)
    {
        ASSERT_TRUE(test::writeTestFile(root.filePath(path), text.toUtf8()));
    }
    QTemporaryDir root;
};

TEST_F(DocsPreviewTest, AMarkdownPlanShowsItsProseThenEachDiagram)
{
    // The input mixes what prose handling must tell apart: a heading, a line whose four-space
    // indent must survive, blank lines that yield no label, and an indented heading that must lose
    // both its spaces and its marks. Four prose lines should remain around the two diagrams.
    put(QStringLiteral("docs/plans/roadmap.md"),
        QStringLiteral("## Goals\nShip the editor.\n    keep this indent\n\n\n```mermaid\ngraph TD\n  A-->B\n```\n\n"
                       "  ### Later\n```mermaid\nsequenceDiagram\n  A->>B: hi\n```\n"));
    DocsPreviewWidget view(QStringLiteral("docs/plans/roadmap.md"), root.path(), Qt::black);
    EXPECT_EQ(docsTestLabel(view, "docsKindLabel"), QStringLiteral("Diagrams (2)"));
    EXPECT_EQ(docsTestLabel(view, "docsFileName"), QStringLiteral("roadmap.md"));
    EXPECT_EQ(view.findChildren<AiMermaidDiagramWidget *>().size(), 2);
    // Only path, root and colour were given above, so these settings are the ones the preview
    // itself hands to its diagrams.
    for (const AiMermaidDiagramWidget *diagram : view.findChildren<AiMermaidDiagramWidget *>()) {
        EXPECT_EQ(diagram->settings().maxHeight, 2400);
        EXPECT_FALSE(diagram->settings().openInEditor);
        EXPECT_FALSE(diagram->settings().interactiveZoom);
    }
    QStringList shown;
    QList<bool> headings;
    // Children are found in the order they were added, so the two lists check the reading order as
    // well as the content.
    for (const QLabel *line : view.findChildren<QLabel *>(QStringLiteral("docsProseLine"))) {
        shown.append(line->text());
        headings.append(line->property("heading").toBool());
        // A QLabel left on automatic format would render HTML-like text from the file; plain text
        // shows it literally.
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Goals"), QStringLiteral("Ship the editor."),
                                  QStringLiteral("    keep this indent"), QStringLiteral("Later")}));
    EXPECT_EQ(headings, (QList<bool>{true, false, false, true}));
    // No edit action was passed in, so no button may be offered.
    EXPECT_EQ(view.findChild<QPushButton *>(QStringLiteral("docsEditSource")), nullptr);
}

TEST_F(DocsPreviewTest, ReportsDiagramsAndEmptyFilesByKind)
{
    put(QStringLiteral("docs/reports/weekly.analytics.yaml"),
        QStringLiteral("title: Weekly numbers\nscore: 8/10\nsummary: Signups are up.\n"));
    // The source is trimmed as a whole, not line by line: the leading blank line and the indent
    // before "graph LR" go, while the two spaces before "A-->B" stay.
    put(QStringLiteral("docs/diagrams/flow.mmd"), QStringLiteral("\n  graph LR\n  A-->B\n\n"));
    put(QStringLiteral("docs/diagrams/blank.mmd"), QStringLiteral("  \n\n"));
    put(QStringLiteral("docs/plans/plan.md"),
        QStringLiteral("Intro line.\n```orvane-report\ntitle: Plan\nsummary: Fine.\n```\n"));

    DocsPreviewWidget report(QStringLiteral("docs/reports/weekly.analytics.yaml"), root.path(), Qt::black);
    EXPECT_EQ(docsTestLabel(report, "docsKindLabel"), QStringLiteral("Analytics report"));
    EXPECT_EQ(docsTestLabel(report, "docsReportTitle"), QStringLiteral("Weekly numbers"));
    EXPECT_EQ(docsTestLabel(report, "docsReportScore"), QStringLiteral("8/10"));
    EXPECT_TRUE(report.findChildren<QLabel *>(QStringLiteral("docsProseLine")).isEmpty());
    EXPECT_EQ(report.findChild<QLabel *>(QStringLiteral("docsHeaderIcon"))->property("iconName").toString(),
              QStringLiteral("assessment"));

    DocsPreviewWidget diagram(QStringLiteral("docs/diagrams/flow.mmd"), root.path(), Qt::black);
    EXPECT_EQ(docsTestLabel(diagram, "docsKindLabel"), QStringLiteral("Diagram"));
    const auto diagrams = diagram.findChildren<AiMermaidDiagramWidget *>();
    // Stops here on a wrong count, because the next line indexes the first element.
    ASSERT_EQ(diagrams.size(), 1);
    EXPECT_EQ(diagrams[0]->source(), QStringLiteral("graph LR\n  A-->B"));

    DocsPreviewWidget blank(QStringLiteral("docs/diagrams/blank.mmd"), root.path(), Qt::black);
    EXPECT_EQ(docsTestMessage(blank), QStringLiteral("Empty docs preview"));

    DocsPreviewWidget plan(QStringLiteral("docs/plans/plan.md"), root.path(), Qt::black);
    EXPECT_EQ(docsTestLabel(plan, "docsKindLabel"), QStringLiteral("Plan doc"));
    EXPECT_EQ(docsTestLabel(plan, "docsReportTitle"), QStringLiteral("Plan"));
    // Only "Intro line." is prose; the closed report fence became the report card.
    ASSERT_EQ(plan.findChildren<QLabel *>(QStringLiteral("docsProseLine")).size(), 1);
}

TEST_F(DocsPreviewTest, ReadsStayInTheProjectAndShowTheStoredFile)
{
    // Both temporary folders sit side by side, so stepping up from the root and into this one
    // reaches a file that does exist. "File not found" for it therefore comes from leaving the
    // project, not from absence.
    QTemporaryDir outside;
    ASSERT_TRUE(test::writeTestFile(outside.filePath(QStringLiteral("docs/x/leak.md")), QByteArray("secret")));
    const QString escape = QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/docs/x/leak.md");
    const struct {
        QString path;
        std::optional<QString> root;
    } cases[] = {
        {QStringLiteral("docs/a/missing.md"), root.path()},
        {escape, root.path()},
        {QStringLiteral("docs/a/notes.md"), std::nullopt},
        {QStringLiteral("docs/a/uncached.md"), QStringLiteral("cloud://p1")},
        {QStringLiteral("docs/../../etc/passwd.md"), QStringLiteral("cloud://p1")},
    };
    for (const auto &c : cases) {
        DocsPreviewWidget view(c.path, c.root, Qt::black);
        EXPECT_EQ(docsTestMessage(view), QStringLiteral("File not found")) << c.path.toStdString();
    }
    // The cache is static and outlives a test, so it is emptied before and after; otherwise
    // entries would leak between tests.
    CloudWorkspaceFileCache::clear();
    CloudWorkspaceFileCache::putFile(QStringLiteral("Cloud words."), QStringLiteral("docs/a/cloud.md"), QStringLiteral("p1"));
    DocsPreviewWidget cloud(QStringLiteral("docs/a/cloud.md"), QStringLiteral("cloud://p1"), Qt::black);
    EXPECT_EQ(docsTestLabel(cloud, "docsProseLine"), QStringLiteral("Cloud words."));
    CloudWorkspaceFileCache::clear();
}

// A file written behind the program's back is listed but was never pulled:
// the preview asks for it once instead of calling it missing for good.
TEST_F(DocsPreviewTest, AnUncachedCloudFileIsPulledOnceAndShownWhenItArrives)
{
    test::FakeClock clock;
    CloudWorkspaceFileCache::clear();
    test::FakeCloudFileRoutes routes;
    // Holds each answer back until the clock has moved 100 ms, which leaves time to check the
    // first state and to close one preview.
    routes.readDelayMs = 100;
    // Only late.md is given content, so the pull for gone.md fails.
    routes.putText(QStringLiteral("docs/a/late.md"), QStringLiteral("## Written elsewhere\nBy the agent."));

    DocsPreviewWidget late(QStringLiteral("docs/a/late.md"), QStringLiteral("cloud://p1"), Qt::black);
    DocsPreviewWidget gone(QStringLiteral("docs/a/gone.md"), QStringLiteral("cloud://p1"), Qt::black);
    auto closed = std::make_unique<DocsPreviewWidget>(QStringLiteral("docs/a/late.md"), QStringLiteral("cloud://p1"),
                                                      Qt::black);
    EXPECT_EQ(docsTestMessage(late), QStringLiteral("File not found")) << "shown while the pull runs";
    EXPECT_EQ(docsTestMessage(gone), QStringLiteral("File not found"));
    // Destroyed while its pull is still out: the answer arrives after the widget is gone and must
    // not touch it. Its read still counts below.
    closed.reset();

    clock.advance(100);
    ASSERT_TRUE(test::pumpUntil([&] { return !late.findChildren<QLabel *>(QStringLiteral("docsProseLine")).isEmpty(); }));
    QStringList shown;
    for (const QLabel *line : late.findChildren<QLabel *>(QStringLiteral("docsProseLine")))
        shown.append(line->text());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Written elsewhere"), QStringLiteral("By the agent.")}));
    EXPECT_EQ(docsTestMessage(late), QString());

    clock.advance(1000);
    // Reads are counted when asked and answered on the clock: with what is
    // queued run, a second ask would show.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    AfterFrame::pump();
    EXPECT_EQ(docsTestMessage(gone), QStringLiteral("File not found")) << "a failed pull leaves the message";
    EXPECT_EQ(routes.reads.count(QStringLiteral("docs/a/gone.md")), 1) << "and never asks again";
    // The two are from the open preview and the closed one, which each asked for themselves.
    EXPECT_EQ(routes.reads.count(QStringLiteral("docs/a/late.md")), 2) << "one pull per preview";
    EXPECT_TRUE(late.pulledMissingFile() && gone.pulledMissingFile());

    // Once cached, a new preview reads the cache and asks nothing.
    DocsPreviewWidget again(QStringLiteral("docs/a/late.md"), QStringLiteral("cloud://p1"), Qt::black);
    EXPECT_FALSE(again.pulledMissingFile());
    // Two reads of late.md plus one of gone.md; the new preview added none.
    EXPECT_EQ(routes.reads.size(), 3);
    CloudWorkspaceFileCache::clear();
}

TEST_F(DocsPreviewTest, EditSourceOnlyWithAnActionAndTheModeBarReturns)
{
    put(QStringLiteral("docs/a/notes.md"), QStringLiteral("Hello"));
    int edits = 0;
    // The last argument is the edit action, and passing it is what makes the button appear.
    DocsPreviewWidget editable(QStringLiteral("docs/a/notes.md"), root.path(), Qt::black, 2400, [&edits] { ++edits; });
    auto *edit = editable.findChild<QPushButton *>(QStringLiteral("docsEditSource"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Edit source"));
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(edits, 1);

    int previews = 0;
    DocsSourceModeBar bar(QStringLiteral("docs/a/notes.md"), [&previews] { ++previews; });
    auto *preview = bar.findChild<QPushButton *>(QStringLiteral("docsPreviewButton"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(), QStringLiteral("Preview"));
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(previews, 1);
}

TEST(DocsPreviewHelperTest, PathsKindsAndLabels)
{
    // The kind is checked even where the path is not a docs path, since it follows the file name
    // alone and falls back to markdown, as for notes.txt. A docs path needs "docs" as its first
    // folder and another folder below it, so docs/notes.md and src/docs/a/notes.md both fail. Case
    // and backslashes make no difference.
    const struct {
        const char *path;
        bool docs;
        DocsPreviewKind kind;
    } cases[] = {
        {"docs/a/notes.md", true, DocsPreviewKind::markdown},
        {"DOCS/A/NOTES.MD", true, DocsPreviewKind::markdown},
        {"docs\\a\\flow.MERMAID", true, DocsPreviewKind::mermaid},
        {"docs/r/q1.report.yml", true, DocsPreviewKind::report},
        {"docs/notes.md", false, DocsPreviewKind::markdown},
        {"src/docs/a/notes.md", false, DocsPreviewKind::markdown},
        {"docs/a/notes.txt", false, DocsPreviewKind::markdown},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DocsPreviewHelper::isDocsPreviewPath(QString::fromLatin1(c.path)), c.docs) << c.path;
        EXPECT_EQ(DocsPreviewHelper::kindForPath(QString::fromLatin1(c.path)), c.kind) << c.path;
    }
    EXPECT_EQ(DocsPreviewWidget::kindLabel(DocsPreviewKind::markdown, true, 1), QStringLiteral("Plan / diagram doc"));
    EXPECT_EQ(DocsPreviewWidget::kindLabel(DocsPreviewKind::markdown, false, 1), QStringLiteral("Diagram doc"));
    EXPECT_EQ(DocsPreviewWidget::kindLabel(DocsPreviewKind::markdown, false, 3), QStringLiteral("Diagrams (3)"));
    // Three blank lines shrink to one, and the diagram leaves no trailing newline behind.
    EXPECT_EQ(DocsPreviewHelper::markdownProse(QStringLiteral("a\n\n\n\nb\n```mermaid\ngraph TD\nA-->B\n```\n")),
              QStringLiteral("a\n\nb"));
}

TEST(DocsPreviewHelperTest, ReportFencesLeaveTheProseAndAnOpenOneStillParses)
{
    // The report fence has mixed case and a trailing space after its tag, and must still be
    // recognised.
    const QString plan = QStringLiteral("Launch plan.\n\n```mermaid\ngraph TD\nA-->B\n```\n\n"
                                        "```Orvane-Report \ntitle: Launch\nverdict: ready\n```\n");
    EXPECT_EQ(DocsPreviewHelper::markdownProse(plan), QStringLiteral("Launch plan."));
    // A report still being written is not yet a report, so it reads as text.
    EXPECT_EQ(DocsPreviewHelper::markdownProse(QStringLiteral("Notes.\n\n```orvane-report\ntitle: Draft\n")),
              QStringLiteral("Notes.\n\n```orvane-report\ntitle: Draft"));

    // Unlike the prose split, parsing accepts a fence that was never closed and reads the fields
    // to the end of the text.
    const std::optional<AiReport> open =
        DocsPreviewHelper::parseReportContent(QStringLiteral("```orvane-report\ntitle: Q1 review\nverdict: ship it\n"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->title, QStringLiteral("Q1 review"));
    EXPECT_EQ(open->verdict, QStringLiteral("ship it"));
}

} // namespace
} // namespace orvane
