/*
 * Checks that a style sheet is parsed again when its text changes and not otherwise, first on the
 * token cache itself and then through the style guide that uses it. The parse counter is the
 * evidence: right colours alone would not show whether a cached result was used.
 */
#include "app/ide/design/design_canvas_project.h"
#include "app/ide/design/design_canvas_style_guide_widget.h"
#include "app/ide/design/design_color_token_cache.h"
#include "app/ide/session/controller_ide_session.h"

#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

const QString kTokens = QStringLiteral(":root { --bg: #101418; --accent: #ff6600; }");

// A project whose files are the test's list as it is at each read.
class StyleSheetsDesignCanvasProject final : public DesignCanvasProject {
public:
    // Stores a reference and no copy, so the caller's list has to outlive this object and a
    // temporary must not be passed.
    explicit StyleSheetsDesignCanvasProject(const QList<QPair<QString, QString>> &files) : m_files(files) {}
    QList<QPair<QString, QString>> fileTexts() const override { return m_files; }
    QString projectName() const override { return QString(); }
    void openLocation(const HostedPreviewErrorLocation &) override {}
    QCoro::Task<void> askAiToFix() override { co_return; }

private:
    const QList<QPair<QString, QString>> &m_files;
};

TEST(DesignColorTokenCacheTest, ParsesATextOnceAndAgainWhenItChanges)
{
    DesignColorTokenCache cache;
    const QString path = QStringLiteral("src/app.css");
    // The colour #ff6600 has no alpha, so FF is put in front: 0xFFFF6600.
    EXPECT_EQ(cache.cssTokens(path, kTokens).at(QStringLiteral("accent")), 0xFFFF6600u);
    EXPECT_EQ(cache.cssTokens(path, QString(kTokens)).at(QStringLiteral("accent")), 0xFFFF6600u);
    EXPECT_EQ(cache.parses(), 1) << "an equal text is a hit";

    // Same length, other content: never the old tokens.
    QString edited = kTokens;
    edited.replace(QStringLiteral("ff6600"), QStringLiteral("00ff66"));
    EXPECT_EQ(cache.cssTokens(path, edited).at(QStringLiteral("accent")), 0xFF00FF66u);
    EXPECT_EQ(cache.parses(), 2);

    // The same text under another path is that path's own entry.
    cache.cssTokens(QStringLiteral("styles.css"), edited);
    EXPECT_EQ(cache.parses(), 3);

    // A sweep keeps what was asked for since the last one and forgets the rest.
    cache.sweep();
    EXPECT_EQ(cache.size(), 2);
    // A hit that renews this one path, so the parse count is still 3. The other path goes unasked
    // and is dropped by the next sweep.
    cache.cssTokens(path, edited);
    cache.sweep();
    EXPECT_EQ(cache.size(), 1);
    cache.cssTokens(QStringLiteral("styles.css"), edited);
    EXPECT_EQ(cache.parses(), 4) << "a forgotten path is parsed again";
}

TEST(DesignColorTokenCacheTest, TheStyleGuideParsesOnlyChangedStyleSheets)
{
    test::FakeClock clock;
    ControllerIdeSession session;
    QList<QPair<QString, QString>> files{{QStringLiteral("src/app.css"), kTokens},
                                         {QStringLiteral("src/extra.css"), QStringLiteral("--muted: #222222;")}};
    const StyleSheetsDesignCanvasProject project(files);
    DesignCanvasStyleGuideWidget guide(session, &project);
    clock.advance(0);
    EXPECT_EQ(guide.sources().css, kTokens);
    // Kept as a baseline, so the checks below do not depend on how many parses the first refresh
    // takes.
    const int first = guide.tokenCache().parses();

    guide.scheduleRefresh();
    clock.advance(DesignCanvasStyleGuideWidget::refreshDelayMs);
    EXPECT_EQ(guide.tokenCache().parses(), first) << "nothing changed, nothing parsed";

    const QString edited = QStringLiteral(":root { --bg: #101418; --accent: #3366ff; }");
    // Edits the list the project refers to. The other sheet is unchanged, so the count rises by
    // one and not by two.
    files[0].second = edited;
    guide.scheduleRefresh();
    clock.advance(DesignCanvasStyleGuideWidget::refreshDelayMs);
    EXPECT_EQ(guide.sources().css, edited);
    EXPECT_EQ(guide.tokenCache().parses(), first + 1);
}

} // namespace
} // namespace orvane
