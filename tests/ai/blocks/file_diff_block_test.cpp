#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_file_diff_block_widget.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ai/blocks/code_diff_count_badge.h"
#include "app/ai/blocks/code_diff_view_widget.h"
#include "app/ai/blocks/media_preview_widget.h"
#include "app/ai/blocks/meta_badge.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_shimmer.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Stands for the transcript: takes the layout notifications of the cards
// inside it.
class FileDiffCardHost : public QWidget {
public:
    FileDiffCardHost() { new QVBoxLayout(this); }
    int layoutChanges = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == AiChatUserLayoutChangeNotification::eventType()) {
            ++layoutChanges;
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

AiDiffLine fileDiffCardLine(int i)
{
    return i % 2 ? AiDiffLine{AiDiffLineType::add, QStringLiteral("added %1").arg(i), std::nullopt, i}
                 : AiDiffLine{AiDiffLineType::remove, QStringLiteral("removed %1").arg(i), i, std::nullopt};
}

AiFileDiffActivity fileDiffCardWithPreview(const QString &path, int previewLines, qint64 remaining)
{
    AiFileDiffActivity card;
    card.pathHint = path;
    for (int i = 1; i <= previewLines; ++i)
        card.previewLines.append(fileDiffCardLine(i));
    card.additions = (previewLines + 1) / 2 + remaining;
    card.deletions = previewLines / 2;
    card.remainingLineCount = remaining;
    return card;
}

AiFileDiffActivity fileDiffCardCountsOnly(const QString &path, qint64 additions, qint64 deletions = 0)
{
    AiFileDiffActivity card;
    card.pathHint = path;
    card.additions = additions;
    card.deletions = deletions;
    return card;
}

// The text of the row announcing further lines, or none.
std::optional<QString> fileDiffCardShowMore(const AiFileDiffBlockWidget &card)
{
    if (!card.diffView() || !card.diffView()->showMoreRow())
        return std::nullopt;
    const auto *label = card.diffView()->showMoreRow()->findChild<QLabel *>(QStringLiteral("codeDiffShowMoreText"));
    return label ? std::optional<QString>(label->text()) : std::nullopt;
}

class FileDiffCardTest : public AssistantFixture {
protected:
    FileDiffCardTest()
    {
        AiWorkLogExpansionStore::instance().clear();
        GitDiffBaselineHelper::instance().clear();
        GitDiffBaselineHelper::instance().setHeadReader({});
        root = base.filePath(QStringLiteral("project"));
        QDir().mkpath(root + QStringLiteral("/lib"));
        world.ide.root = root;
        host.resize(640, 480);
        host.show();
    }
    ~FileDiffCardTest() override
    {
        delete card;
        processEvents();
        AiWorkLogExpansionStore::instance().clear();
    }

    void write(const QString &relative, const QString &text) const
    {
        const QString path = QDir(root).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // A new card in the host, replacing the one before.
    AiFileDiffBlockWidget &show(const AiFileDiffActivity &activity, bool live = false,
                                const QString &messageId = QStringLiteral("m1"))
    {
        delete card;
        card = new AiFileDiffBlockWidget(assistant(), activity, live, std::nullopt, messageId,
                                         QStringLiteral("file:") + activity.pathHint, &host);
        host.layout()->addWidget(card);
        card->show();
        return *card;
    }

    void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    QTemporaryDir base;
    QString root;
    ScopedPort<AiIdePort, RecordingAiIdePort> idePort{
        std::shared_ptr<RecordingAiIdePort>(&world.ide, [](RecordingAiIdePort *) {})};
    ScopedPort<ProjectFiles, ReadRecordingProjectFiles> files;
    FileDiffCardHost host;
    AiFileDiffBlockWidget *card = nullptr;
};

} // namespace

// A collapsed card shows at most 8 lines; the row under them counts the
// preview lines left out plus the remainder the agent did not send.
TEST_F(FileDiffCardTest, CollapsedCardsShowEightLinesAndCountTheRest)
{
    struct Case {
        int previewLines;
        qint64 remaining;
        int shown;
        std::optional<QString> row;
    };
    const Case cases[] = {
        {20, 5, 8, QStringLiteral("··· 17 more changed lines")},
        {8, 0, 8, std::nullopt},
        {8, 1, 8, QStringLiteral("··· 1 more changed line")},
        {9, 0, 8, QStringLiteral("··· 1 more changed line")},
        {3, -4, 3, std::nullopt},
    };
    for (const Case &c : cases) {
        AiFileDiffBlockWidget &shown = show(fileDiffCardWithPreview(QStringLiteral("lib/a.dart"), c.previewLines, c.remaining));
        pumpFrames();
        const std::string what = std::to_string(c.previewLines) + " lines, " + std::to_string(c.remaining) + " more";
        ASSERT_NE(shown.diffView(), nullptr) << what;
        EXPECT_EQ(shown.diffView()->lines().size(), c.shown) << what;
        EXPECT_EQ(fileDiffCardShowMore(shown), c.row) << what;
    }

    // The row expands the card: every preview line, and the row is gone.
    AiFileDiffBlockWidget &shown = show(fileDiffCardWithPreview(QStringLiteral("lib/a.dart"), 20, 5));
    click(shown.diffView()->showMoreRow());
    EXPECT_TRUE(shown.isExpanded());
    ASSERT_NE(shown.diffView(), nullptr);
    EXPECT_EQ(shown.diffView()->lines().size(), 20);
    EXPECT_EQ(fileDiffCardShowMore(shown), std::nullopt);
    EXPECT_EQ(host.layoutChanges, 1);
}

// What the header shows besides the title.
TEST_F(FileDiffCardTest, HeaderBadgesByKindOfCard)
{
    AiFileDiffActivity newFile;
    newFile.pathHint = QStringLiteral("lib/new.dart");
    newFile.isNewFile = true;
    for (const bool live : {false, true}) {
        AiFileDiffBlockWidget &shown = show(newFile, live);
        EXPECT_EQ(shown.findChild<MetaBadge *>() != nullptr, !live) << "live " << live;
        EXPECT_EQ(shown.findChild<OrvaneBusyMark *>() != nullptr, live) << "live " << live;
        EXPECT_EQ(shown.findChild<CodeDiffCountBadge *>(), nullptr);
    }
    const MetaBadge *badge = show(newFile).findChild<MetaBadge *>();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral("New file"));

    AiFileDiffBlockWidget &changed = show(fileDiffCardWithPreview(QStringLiteral("lib/a.dart"), 4, 0));
    QStringList badges;
    for (const CodeDiffCountBadge *badge : changed.findChildren<CodeDiffCountBadge *>())
        badges << badge->text();
    EXPECT_EQ(badges.join(QLatin1Char(' ')), QStringLiteral("+2 -2"));
    EXPECT_EQ(changed.findChild<MetaBadge *>(), nullptr);
    EXPECT_EQ(changed.title(), QStringLiteral("lib/a.dart"));
    ASSERT_NE(changed.chevron(), nullptr);
    EXPECT_FALSE(changed.chevron()->property("expanded").toBool());

    // A media file: its preview, 180 high, and neither counts nor chevron.
    AiFileDiffActivity media = fileDiffCardWithPreview(QStringLiteral("assets/logo.png"), 4, 0);
    AiFileDiffBlockWidget &picture = show(media);
    EXPECT_EQ(picture.findChild<CodeDiffCountBadge *>(), nullptr);
    EXPECT_EQ(picture.chevron(), nullptr);
    EXPECT_EQ(picture.diffView(), nullptr);
    ASSERT_NE(picture.mediaPreview(), nullptr);
    EXPECT_EQ(picture.mediaPreview()->height(), AiFileDiffBlockWidget::kMediaPreviewHeight);
    EXPECT_EQ(AiFileDiffBlockWidget::kMediaPreviewHeight, 180);
    EXPECT_EQ(picture.mediaPreview()->property("previewKey").toString(), QStringLiteral("ai-diff-media|assets/logo.png"));
}

// The expansion outlives the card: a card rebuilt for the same message and
// block starts expanded; another message's card does not.
TEST_F(FileDiffCardTest, ExpandingIsRememberedForTheSameMessageAndBlock)
{
    const AiFileDiffActivity activity = fileDiffCardWithPreview(QStringLiteral("lib/a.dart"), 12, 0);
    AiFileDiffBlockWidget &first = show(activity);
    EXPECT_FALSE(first.isExpanded());
    click(first.chevron());
    EXPECT_TRUE(first.isExpanded());
    EXPECT_TRUE(first.chevron()->property("expanded").toBool());
    EXPECT_EQ(AiWorkLogExpansionStore::instance().expandedOrNull(QStringLiteral("m1::file:lib/a.dart")), true);
    EXPECT_EQ(host.layoutChanges, 1);

    AiFileDiffBlockWidget &rebuilt = show(activity);
    EXPECT_TRUE(rebuilt.isExpanded());
    pumpFrames();
    ASSERT_NE(rebuilt.diffView(), nullptr);
    EXPECT_EQ(rebuilt.diffView()->lines().size(), 12);

    click(rebuilt.chevron());
    EXPECT_FALSE(rebuilt.isExpanded());
    EXPECT_EQ(AiWorkLogExpansionStore::instance().expandedOrNull(QStringLiteral("m1::file:lib/a.dart")), false);
    EXPECT_EQ(host.layoutChanges, 2);

    click(show(activity).chevron());
    EXPECT_FALSE(show(activity, false, QStringLiteral("m2")).isExpanded());
}

// Counts without lines in a project: the card reads the workspace after its
// first frame and, while that finds nothing, again 400, 800 and 1,200 ms
// after each try; then never. A live card never reads.
TEST_F(FileDiffCardTest, EnrichmentRetriesThreeTimesWithGrowingDelaysThenStops)
{
    const QString path = QStringLiteral("lib/gone.dart");
    AiFileDiffBlockWidget &shown = show(fileDiffCardCountsOnly(path, 3));
    EXPECT_EQ(files->reads.count(path), 0);
    pumpFrames();
    ASSERT_TRUE(pumpUntil([&] { return shown.enrichRetryCount() == 1; }));
    const qsizetype perTry = files->reads.count(path);
    ASSERT_GE(perTry, 1);

    const struct {
        qint64 wait;
        int retries;
    } steps[] = {{400, 2}, {800, 3}};
    for (const auto &step : steps) {
        clock.advance(step.wait - 1);
        processEvents();
        EXPECT_EQ(files->reads.count(path), perTry * (step.retries - 1)) << step.wait;
        clock.advance(1);
        ASSERT_TRUE(pumpUntil([&] { return shown.enrichRetryCount() == step.retries; })) << step.wait;
        EXPECT_EQ(files->reads.count(path), perTry * step.retries) << step.wait;
    }
    clock.advance(1199);
    processEvents();
    EXPECT_EQ(files->reads.count(path), perTry * 3);
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return files->reads.count(path) == perTry * 4; }));
    clock.advance(60000);
    processEvents();
    EXPECT_EQ(files->reads.count(path), perTry * 4);
    EXPECT_EQ(shown.enrichRetryCount(), 3);
    EXPECT_TRUE(shown.visibleLines().isEmpty());

    const QString livePath = QStringLiteral("lib/live.dart");
    show(fileDiffCardCountsOnly(livePath, 3), true);
    pumpFrames(3);
    clock.advance(5000);
    processEvents();
    EXPECT_EQ(files->reads.count(livePath), 0);
}

// A card whose file is there gets its lines from the file and the IDE's
// before text; one that ends being live starts its repair then.
TEST_F(FileDiffCardTest, EnrichmentFromTheFileShowsItsLines)
{
    write(QStringLiteral("lib/a.dart"), QStringLiteral("one\nTWO\nthree\n"));
    world.ide.baselines.insert(QStringLiteral("lib/a.dart"), QStringLiteral("one\ntwo\nthree\n"));
    const AiFileDiffActivity counts = fileDiffCardCountsOnly(QStringLiteral("lib/a.dart"), 1, 1);
    AiFileDiffBlockWidget &shown = show(counts, true);
    pumpFrames(3);
    EXPECT_EQ(shown.diffView(), nullptr);

    shown.setInput(counts, false, std::nullopt, QStringLiteral("m1"), QStringLiteral("file:lib/a.dart"));
    ASSERT_TRUE(pumpUntil([&] { return shown.diffView() != nullptr; }));
    const QList<AiDiffLine> expected{{AiDiffLineType::remove, QStringLiteral("two"), 2, std::nullopt},
                                     {AiDiffLineType::add, QStringLiteral("TWO"), std::nullopt, 2}};
    EXPECT_EQ(shown.diffView()->lines(), expected);
    EXPECT_EQ(shown.effectiveActivity().newContent, QStringLiteral("one\nTWO\nthree\n"));
    EXPECT_EQ(shown.enrichRetryCount(), 0);
    EXPECT_EQ(shown.findChild<OrvaneBusyMark *>(), nullptr);
}

// An expanded card whose lines the agent cut short draws the whole diff from
// the file and its before text: every changed line, nothing between hunks.
TEST_F(FileDiffCardTest, AnExpandedCardLoadsTheWholeDiffFromTheWorkspace)
{
    QStringList before;
    for (int i = 1; i <= 40; ++i)
        before << QStringLiteral("l%1").arg(i);
    QStringList after = before;
    after[4] = QStringLiteral("L5");
    after[24] = QStringLiteral("L25");
    write(QStringLiteral("lib/b.dart"), after.join(QLatin1Char('\n')));
    world.ide.baselines.insert(QStringLiteral("lib/b.dart"), before.join(QLatin1Char('\n')));
    AiFileDiffActivity cut = fileDiffCardCountsOnly(QStringLiteral("lib/b.dart"), 2, 2);
    cut.previewLines = {{AiDiffLineType::remove, QStringLiteral("l5"), 5, std::nullopt},
                        {AiDiffLineType::add, QStringLiteral("L5"), std::nullopt, 5}};
    cut.remainingLineCount = 2;
    cut.hunkCount = 2;

    AiFileDiffBlockWidget &shown = show(cut);
    pumpFrames();
    EXPECT_EQ(fileDiffCardShowMore(shown), QStringLiteral("··· 2 more changed lines"));
    click(shown.diffView()->showMoreRow());
    ASSERT_TRUE(pumpUntil([&] { return shown.diffView() && shown.diffView()->lines().size() > 2; }));
    const QList<AiDiffLine> expected{{AiDiffLineType::remove, QStringLiteral("l5"), 5, std::nullopt},
                                     {AiDiffLineType::add, QStringLiteral("L5"), std::nullopt, 5},
                                     {AiDiffLineType::remove, QStringLiteral("l25"), 25, std::nullopt},
                                     {AiDiffLineType::add, QStringLiteral("L25"), std::nullopt, 25}};
    EXPECT_EQ(shown.diffView()->lines(), expected);
    EXPECT_EQ(shown.hiddenLineCount(), 0);
    EXPECT_EQ(fileDiffCardShowMore(shown), std::nullopt);
}

// A click on the header opens the file in the IDE: what the IDE was asked,
// in order, for each kind of card.
TEST_F(FileDiffCardTest, OpeningTheFile)
{
    write(QStringLiteral("lib/plain.dart"), QStringLiteral("plain\n"));
    // The IDE's last clean copy is the file: its repair finds no change.
    world.ide.cleanCopies.insert(QStringLiteral("lib/plain.dart"), QStringLiteral("plain\n"));
    write(QStringLiteral("lib/a.dart"), QStringLiteral("one\nTWO\n"));
    AiFileDiffActivity goneWithText = fileDiffCardCountsOnly(QStringLiteral("lib/gone.dart"), 2);
    goneWithText.newContent = QStringLiteral("a\nb\n");
    AiFileDiffActivity edited = fileDiffCardCountsOnly(QStringLiteral("lib/a.dart"), 1, 1);
    edited.previewLines = {{AiDiffLineType::remove, QStringLiteral("two"), 2, std::nullopt},
                           {AiDiffLineType::add, QStringLiteral("TWO"), std::nullopt, 2}};
    edited.oldContent = QStringLiteral("one\ntwo\n");
    edited.newContent = QStringLiteral("one\nTWO\n");
    AiFileDiffActivity absoluteInside = edited;
    absoluteInside.pathHint = QDir(root).filePath(QStringLiteral("lib/a.dart"));

    using Pair = RecordingAiIdePort::ReviewPair;
    struct Case {
        const char *what;
        AiFileDiffActivity activity;
        QStringList calls;
        std::optional<Pair> review;
        std::optional<QString> baseline;
        std::optional<QString> seed;
    };
    const Case cases[] = {
        {"a gone file with known text: a review against nothing", goneWithText,
         {"revealDev", "reveal lib/gone.dart", "openDiffReview lib/gone.dart"}, Pair{2, "a\nb\n", ""}, QString(),
         QStringLiteral("a\nb\n")},
        {"a gone file without text: the missing-file notice", fileDiffCardCountsOnly(QStringLiteral("lib/gone.dart"), 2),
         {"revealDev", "reveal lib/gone.dart", "missing lib/gone.dart"}, std::nullopt, std::nullopt, std::nullopt},
        {"no change: a plain tab", fileDiffCardCountsOnly(QStringLiteral("lib/plain.dart"), 0),
         {"revealDev", "reveal lib/plain.dart", "openFile lib/plain.dart"}, std::nullopt, std::nullopt, std::nullopt},
        {"an edit: a review against its before text", edited,
         {"revealDev", "reveal lib/a.dart", "openDiffReview lib/a.dart"}, Pair{2, "one\nTWO\n", "one\ntwo\n"},
         QStringLiteral("one\ntwo\n"), std::nullopt},
        {"an absolute path inside the project", absoluteInside,
         {"revealDev", "reveal lib/a.dart", "openDiffReview lib/a.dart"}, Pair{2, "one\nTWO\n", "one\ntwo\n"},
         QStringLiteral("one\ntwo\n"), std::nullopt},
    };
    for (const Case &c : cases) {
        world.ide.calls.clear();
        world.ide.baselines.clear();
        world.ide.reviewPairs.clear();
        world.ide.seeds.clear();
        AiFileDiffBlockWidget &shown = show(c.activity);
        pumpFrames();
        click(shown.header());
        ASSERT_TRUE(pumpUntil([&] { return world.ide.calls.size() >= c.calls.size(); })) << c.what;
        processEvents();
        const QString at = c.calls.last().section(QLatin1Char(' '), 1);
        EXPECT_EQ(world.ide.calls.join(QStringLiteral(" | ")).toStdString(), c.calls.join(QStringLiteral(" | ")).toStdString())
            << c.what;
        const auto pairText = [](const std::optional<Pair> &pair) {
            return pair ? QString::number(pair->changedLineCount) + QStringLiteral(" | ") + pair->after
                              + QStringLiteral(" | ") + pair->before
                        : QStringLiteral("none");
        };
        EXPECT_EQ(pairText(world.ide.reviewPairs.contains(at) ? std::optional<Pair>(world.ide.reviewPairs.value(at))
                                                              : std::nullopt)
                      .toStdString(),
                  pairText(c.review).toStdString())
            << c.what;
        EXPECT_EQ(RecordingAiIdePort::lookup(world.ide.baselines, at), c.baseline) << c.what;
        EXPECT_EQ(RecordingAiIdePort::lookup(world.ide.seeds, at), c.seed) << c.what;
    }
}

// Paths the agent names that lead out of the project read nothing, show
// nothing and reach the editor only as a missing file: a ".." path, an
// absolute path outside the root, and a link inside pointing out.
TEST_F(FileDiffCardTest, PathsOutOfTheProjectReadNothing)
{
    const QString secret = QStringLiteral("SECRET outside the project\n");
    QFile outside(base.filePath(QStringLiteral("x")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(secret.toUtf8());
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), QDir(root).filePath(QStringLiteral("lib/link.dart"))));
    write(QStringLiteral("etc/passwd"), QStringLiteral("inside\n"));

    for (const QString &hint : {QStringLiteral("../x"), outside.fileName(), QStringLiteral("/etc/passwd"),
                                QStringLiteral("lib/link.dart"), QStringLiteral("@external:") + outside.fileName()}) {
        const std::string what = hint.toStdString();
        world.ide.calls.clear();
        files->reads.clear();
        AiFileDiffActivity activity = fileDiffCardCountsOnly(hint, 2);
        activity.newContent = QStringLiteral("agent text\n");
        AiFileDiffBlockWidget &shown = show(activity);
        pumpFrames();
        clock.advance(5000);
        processEvents();
        click(shown.chevron());
        processEvents();
        click(shown.header());
        ASSERT_TRUE(pumpUntil([&] { return world.ide.calls.contains(QStringLiteral("missing ") + hint); })) << what;
        processEvents();

        EXPECT_EQ(files->reads.join(QStringLiteral(" | ")).toStdString(), "") << what;
        const AiFileDiffActivity drawn = shown.effectiveActivity();
        EXPECT_FALSE(drawn.newContent.value_or(QString()).contains(QStringLiteral("SECRET"))) << what;
        EXPECT_FALSE(drawn.oldContent.value_or(QString()).contains(QStringLiteral("SECRET"))) << what;
        for (const AiDiffLine &line : shown.visibleLines())
            EXPECT_FALSE(line.text.contains(QStringLiteral("SECRET"))) << what;
        EXPECT_EQ(world.ide.calls.join(QStringLiteral(" | ")).toStdString(), "revealDev | missing " + what) << what;
        EXPECT_TRUE(world.ide.seeds.isEmpty()) << what;
        EXPECT_TRUE(world.ide.reviewPairs.isEmpty()) << what;
        EXPECT_TRUE(world.ide.baselines.isEmpty()) << what;
    }
}
