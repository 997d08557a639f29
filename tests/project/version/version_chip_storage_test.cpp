/*
 * Checks the toolbar chip that opens Save, the storage meter and storage pane, the byte texts and
 * the icon for a kind of change. The chip tests share a fixture: a test sets fields on the fake
 * port, which stands for the sync state, then builds a chip or calls notify() so that the chip
 * reads them, and looks at the chip or at the port's call counters. Polling is driven by the fake
 * clock. The icon test paints into an image and probes single pixels, so its coordinates hold for
 * a size of 100 by 100.
 */
#include "app/billing/storage_bundle_pricing_helper.h"
#include "app/core/after_frame.h"
#include "app/project/version/cloud_sync_file_change_kind_icon.h"
#include "app/project/version/cloud_sync_panel_box.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/project/version/project_cloud_sync_storage_meter_chip_widget.h"
#include "app/project/version/project_cloud_sync_storage_pane_widget.h"
#include "app/billing/hosting_quota_helper.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"
#include "tests/project/version/fake_cloud_sync_view_port.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

// The owner's uid differs from u1, so what u1 may do comes from the role in memberRoles and not
// from owning the project. Zero gigabytes means that nothing was bought and the included 200 MB
// apply.
ProjectModel versionProject(const QString &role = QStringLiteral("owner"), qint64 gitStorageGb = 0)
{
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.name = QStringLiteral("Shop");
    project.ownerUid = QStringLiteral("owner");
    project.memberRoles = QVariantMap{{QStringLiteral("u1"), role}};
    project.gitStorageGb = gitStorageGb;
    return project;
}

// A missing label gives a text that names it, so the comparison fails with a readable message
// instead of the test crashing on a null pointer.
QString labelText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

TEST(HostingQuota, ByteTextsUsePowersOf1024)
{
    // The unit is picked from the exact byte count before rounding. One byte short of 1 GB is
    // therefore still in megabytes and rounds up to 1024.0 MB, while 1073741824 reads 1.00 GB.
    // Megabytes show one decimal and gigabytes two.
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {{0, "0 B"},          {1023, "1023 B"},          {1536, "1.5 KB"},
                 {209715200, "200.0 MB"}, {1073741823, "1024.0 MB"}, {1073741824, "1.00 GB"}};
    for (const auto &c : cases)
        EXPECT_EQ(HostingQuotaHelper::formatBytes(c.bytes), QLatin1String(c.text)) << c.bytes;
    EXPECT_EQ(StorageBundlePricingHelper::gitUsageLabel(3, 1536), QStringLiteral("1.5 KB of 3 GB"));
    // An included size that is not a number falls back to 209715200 bytes, which is 200 * 1048576,
    // and does not spoil the used bytes read from the same map.
    const AccountStorageQuotaModel quota = AccountStorageQuotaModel::fromMap(
        QVariantMap{{QStringLiteral("usedGitBytes"), 42}, {QStringLiteral("includedBytes"), QStringLiteral("x")}});
    EXPECT_EQ(quota.usedGitBytes, 42);
    EXPECT_EQ(quota.includedBytes, 209715200);
}

class VersionChipTest : public ::testing::Test {
protected:
    // Builds and shows a chip that the fixture owns. The next call deletes the chip made before
    // it, so a pointer from an earlier call must not be used afterwards. The new chip is built
    // first, so for a moment both exist.
    CloudSyncToolbarWidget *makeChip(const ProjectModel &project, bool compact = false)
    {
        auto *chip = new CloudSyncToolbarWidget(project, compact, &port,
                                                [this](QWidget *, ProjectModel opened) -> QCoro::Task<void> {
                                                    openedFor.append(opened.uid);
                                                    co_return;
                                                });
        owned.reset(chip);
        chip->show();
        return chip;
    }

    test::FakeClock clock;
    test::FakeCloudSyncViewPort port;
    QStringList openedFor;
    // Declared last so that it is destroyed first: the chip was given the address of port and must
    // be gone before port and clock are.
    std::unique_ptr<QWidget> owned;
};

TEST_F(VersionChipTest, FiveStatesShowTheirLabelTooltipMarkAndColour)
{
    using Mark = CloudSyncToolbarChipState::Mark;
    // The rows also settle which state wins. The saving row has unsaved edits and is busy at once,
    // and busy decides the label and mark while busyLabel goes into the tooltip. A failure shows
    // its own text as the tooltip. A viewer gets the mark and colour of the saved state, and only
    // the tooltip tells the two rows apart.
    const struct {
        const char *name;
        bool unsaved;
        bool busy;
        std::optional<QString> busyLabel;
        std::optional<QString> error;
        QString role;
        const char *label;
        const char *tooltip;
        Mark mark;
        QRgb glyph;
    } cases[] = {
        {"saved", false, false, {}, {}, QStringLiteral("owner"), "Saved", "All saved — tap to open Save",
         Mark::cloudDone, 0xFF3FB950},
        {"unsaved", true, false, {}, {}, QStringLiteral("edit"), "Save", "Unsaved changes — tap to open Save", Mark::save,
         0xFFF7951F},
        {"saving", true, true, QStringLiteral("Undoing a save…"), {}, QStringLiteral("owner"), "Saving…",
         "Undoing a save… — tap to open", Mark::busy, 0xFFF7951F},
        {"failed", false, false, {}, QStringLiteral("Could not reach the workspace"), QStringLiteral("owner"),
         "Save failed", "Could not reach the workspace", Mark::cloudOff, 0xFFEF4444},
        {"view-only", false, false, {}, {}, QStringLiteral("view"), "Saved", "View-only — saving disabled",
         Mark::cloudDone, 0xFF3FB950},
    };
    for (const auto &c : cases) {
        // The port is filled before the chip is built, because the chip takes its first state from
        // it without a notify().
        port.unsavedEdits = c.unsaved;
        port.busy = c.busy;
        port.busyLabelValue = c.busyLabel;
        port.lastErrorValue = c.error;
        CloudSyncToolbarWidget *chip = makeChip(versionProject(c.role));
        ASSERT_NE(chip->chip(), nullptr) << c.name;
        EXPECT_EQ(chip->labelText(), QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(chip->chip()->tooltipText(), QString::fromUtf8(c.tooltip)) << c.name;
        EXPECT_EQ(chip->chipState().mark(), c.mark) << c.name;
        EXPECT_EQ(chip->chipState().glyphColor(), QColor::fromRgba(c.glyph)) << c.name;
        EXPECT_EQ(chip->findChild<QWidget *>(QStringLiteral("chipBusyMark")) != nullptr, c.mark == Mark::busy) << c.name;
        // Of these five states only view-only refuses taps; Save can still be opened while a save
        // runs or after one failed.
        EXPECT_EQ(chip->chip()->isEnabledForTaps(), QString::fromUtf8(c.name) != QLatin1String("view-only")) << c.name;
    }
}

TEST_F(VersionChipTest, ATapOpensSaveButAViewOnlyMemberCannot)
{
    CloudSyncToolbarWidget *viewer = makeChip(versionProject(QStringLiteral("view")));
    QTest::mouseClick(viewer->chip()->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(openedFor.isEmpty());

    CloudSyncToolbarWidget *editor = makeChip(versionProject(QStringLiteral("edit")));
    QTest::mouseClick(editor->chip()->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    // Opening runs as a task, so the test waits for it rather than looking right after the click.
    // The list then holds exactly one entry, which shows that the viewer's tap has added nothing
    // in the meantime.
    ASSERT_TRUE(test::pumpUntil([&] { return !openedFor.isEmpty(); }));
    EXPECT_EQ(openedFor, QStringList{QStringLiteral("p1")});
}

TEST_F(VersionChipTest, NoSignedInUserShowsNothingAndCompactShowsTheMarkAlone)
{
    port.user.reset();
    CloudSyncToolbarWidget *chip = makeChip(versionProject());
    EXPECT_EQ(chip->chip(), nullptr);
    EXPECT_EQ(chip->sizeHint(), QSize(0, 0));

    // The same widget gains its chip on notify(), so signing in does not need a new toolbar.
    port.user = QStringLiteral("u1");
    port.notify();
    ASSERT_NE(chip->chip(), nullptr);
    CloudSyncToolbarWidget *compact = makeChip(versionProject(), true);
    EXPECT_FALSE(compact->findChild<QLabel *>(QStringLiteral("chipLabel"))->isVisibleTo(compact));
}

TEST_F(VersionChipTest, TheChipReportsLocalEditsAndAsksForRefreshesAfterLocalWrites)
{
    port.unsavedEdits = true;
    makeChip(versionProject());
    // The first report waits for the end of the frame and is not made while the chip is being
    // built, so the count is zero until the pump.
    EXPECT_EQ(port.noteLocalEditsCalls, 0);
    AfterFrame::pump();
    EXPECT_EQ(port.noteLocalEditsCalls, 1);

    // A report is made when edits go from absent to present. Turning clean reports nothing, and
    // the second of two equal notifications adds nothing, so the count goes from 1 to 2 and no
    // further.
    port.unsavedEdits = false;
    port.notify();
    port.notify();
    EXPECT_EQ(port.noteLocalEditsCalls, 1);
    port.unsavedEdits = true;
    port.notify();
    port.notify();
    EXPECT_EQ(port.noteLocalEditsCalls, 2);

    port.writes = 1;
    Q_EMIT port.localWriteCounterChanged();
    EXPECT_EQ(port.scheduleRefreshCalls, 1);
    // The history's own write does not ask for another read of itself.
    port.applyingGitWrite = true;
    port.writes = 2;
    Q_EMIT port.localWriteCounterChanged();
    Q_EMIT port.localWriteCounterChanged();
    EXPECT_EQ(port.scheduleRefreshCalls, 1);
}

TEST_F(VersionChipTest, ComingBackToTheWindowAsksForARefresh)
{
    // Files changed on disk by another program show once the user returns.
    CloudSyncToolbarWidget *chip = makeChip(versionProject());
    QWidget elsewhere;
    elsewhere.show();
    // The other window is activated first because activating a window that is already active
    // changes nothing, and the chip would see no return.
    const auto returnTo = [&](QWidget *window) {
        QApplication::setActiveWindow(&elsewhere);
        QApplication::setActiveWindow(window);
    };
    const int before = port.scheduleRefreshCalls;
    returnTo(chip);
    EXPECT_EQ(port.scheduleRefreshCalls, before + 1);
    port.applyingGitWrite = true;
    returnTo(chip);
    EXPECT_EQ(port.scheduleRefreshCalls, before + 1);
}

// A file another program adds while this window keeps the focus shows on
// the chip without leaving the window: the history is read again on a poll,
// only while the chip shows in the active window and nothing else reads or
// writes it.
TEST_F(VersionChipTest, WhileItsWindowIsActiveTheChipAsksForARefreshOnAPoll)
{
    CloudSyncToolbarWidget *chip = makeChip(versionProject());
    QApplication::setActiveWindow(chip);
    // Read after the activation, which asks for a refresh of its own and would otherwise be
    // counted as a poll. The steps below then pin the interval: nothing at one millisecond short,
    // one call on time, and another after a further full interval.
    const int before = port.scheduleRefreshCalls;
    const qint64 poll = CloudSyncToolbarWidget::kOutsideChangePollMs;
    clock.advance(poll - 1);
    EXPECT_EQ(port.scheduleRefreshCalls, before);
    clock.advance(1);
    EXPECT_EQ(port.scheduleRefreshCalls, before + 1);
    clock.advance(poll);
    EXPECT_EQ(port.scheduleRefreshCalls, before + 2);

    // The set and unset functions put one obstacle in place and take it away again, so a case
    // tests one reason alone. A chip that was hidden must also be activated again, or the next
    // check would start from an inactive window.
    const struct {
        const char *why;
        std::function<void()> set;
        std::function<void()> unset;
    } quiet[] = {
        {"a git write applies", [&] { port.applyingGitWrite = true; }, [&] { port.applyingGitWrite = false; }},
        {"a read runs", [&] { port.refreshing = true; }, [&] { port.refreshing = false; }},
        {"the chip is hidden", [&] { chip->hide(); }, [&] { chip->show(); QApplication::setActiveWindow(chip); }},
    };
    for (const auto &c : quiet) {
        c.set();
        // Read after set(), so that a refresh caused by the change itself is not taken for a poll.
        const int calls = port.scheduleRefreshCalls;
        clock.advance(poll);
        EXPECT_EQ(port.scheduleRefreshCalls, calls) << c.why;
        c.unset();
    }
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    const int inactive = port.scheduleRefreshCalls;
    clock.advance(poll);
    EXPECT_EQ(port.scheduleRefreshCalls, inactive) << "another window has the focus";
}

TEST(StorageMeter, UsageLabelsFillAndFullState)
{
    // Bought gigabytes replace the included 200 MB and are not added to them, so 1073741824 bytes
    // with 1 GB bought is already full. The fraction is used / cap, as in 104857600 / 209715200 =
    // 0.5. A negative count keeps its sign in the label, but the fill stops at 0.0.
    const struct {
        qint64 used;
        qint64 gb;
        const char *label;
        double fraction;
        bool full;
    } cases[] = {{0, 0, "0 B of 200 MB", 0.0, false},
                 {209715200, 0, "200.0 MB of 200 MB", 1.0, true},
                 {1073741824, 1, "1.00 GB of 1 GB", 1.0, true},
                 {104857600, 0, "100.0 MB of 200 MB", 0.5, false},
                 {-5, 0, "-5 B of 200 MB", 0.0, false}};
    for (const auto &c : cases) {
        int taps = 0;
        ProjectCloudSyncStorageMeterChipWidget meter(c.used, c.gb, false, [&] { ++taps; });
        EXPECT_EQ(meter.usageLabel(), QLatin1String(c.label));
        EXPECT_EQ(labelText(&meter, "storageMeterLabel"), QLatin1String(c.label));
        EXPECT_DOUBLE_EQ(meter.fillFraction(), c.fraction) << c.label;
        EXPECT_EQ(meter.isFull(), c.full) << c.label;
        EXPECT_EQ(meter.barColor(), QColor::fromRgba(c.full ? 0xFFF7951F : 0xFFF26623)) << c.label;
        EXPECT_EQ(meter.toolTip(), QLatin1String(c.label) + QStringLiteral(". Tap to view storage."));
        EXPECT_EQ(meter.accessibleName(), QLatin1String(c.label) + QStringLiteral(". View storage."));
        meter.resize(220, 28);
        meter.show();
        QTest::mouseClick(&meter, Qt::LeftButton);
        EXPECT_EQ(taps, 1);
    }
    // A cap of zero gives an empty bar instead of a division by zero.
    EXPECT_DOUBLE_EQ(cloudSyncStorageFillFraction(5, 0), 0.0);
    ProjectCloudSyncStorageMeterChipWidget selected(0, 0, true, {});
    EXPECT_EQ(selected.labelColor(), QColor::fromRgba(0xFFF26623));
}

TEST(StoragePane, IncludedFullAndPurchasedTexts)
{
    int buys = 0;
    // The checks in here run when the button calls back, and the count of one further down proves
    // that they did run.
    auto openBuy = [&](QWidget *, const ProjectModel &project, qint64 used) {
        ++buys;
        EXPECT_EQ(project.uid, QStringLiteral("p1"));
        EXPECT_EQ(used, 209715200);
    };
    ProjectCloudSyncStoragePaneWidget full(versionProject(QStringLiteral("owner"), 0), 209715200, openBuy);
    EXPECT_EQ(labelText(&full, "capLabel"), QStringLiteral("200 MB"));
    EXPECT_EQ(labelText(&full, "usedText"), QStringLiteral("200.0 MB used"));
    EXPECT_EQ(labelText(&full, "roomText"), QStringLiteral("Full"));
    EXPECT_EQ(labelText(&full, "capNote"),
              QStringLiteral("Included with every project. Buy gigabytes when you need more."));
    EXPECT_EQ(labelText(&full, "addHeading"), QStringLiteral("Next size is 1 GB."));
    EXPECT_EQ(full.findChild<CloudSyncPanelBox *>(QStringLiteral("projectStorageBox"))->subtitle(),
              QStringLiteral("200 MB included"));
    EXPECT_EQ(full.findChild<CloudSyncPanelBox *>(QStringLiteral("addStorageBox"))->subtitle(),
              QStringLiteral("$3 per GB / month"));
    full.show();
    QTest::mouseClick(full.findChild<QAbstractButton *>(QStringLiteral("addStorageButton")), Qt::LeftButton);
    EXPECT_EQ(buys, 1);

    // With 3 GB bought and 1 GB used the pane leaves 2.00 GB, and its texts speak of a purchase
    // instead of the included space. The buy callback may be empty as long as nothing is clicked.
    ProjectCloudSyncStoragePaneWidget bought(versionProject(QStringLiteral("owner"), 3), 1073741824, {});
    EXPECT_EQ(labelText(&bought, "capLabel"), QStringLiteral("3 GB"));
    EXPECT_EQ(bought.findChild<CloudSyncPanelBox *>(QStringLiteral("projectStorageBox"))->subtitle(),
              QStringLiteral("Purchased for this project"));
    EXPECT_EQ(labelText(&bought, "capNote"), QStringLiteral("Billed monthly on this project. You can add more, not less."));
    EXPECT_EQ(labelText(&bought, "addHeading"), QStringLiteral("Add whole gigabytes on top of 3 GB."));
    EXPECT_EQ(labelText(&bought, "roomText"), QStringLiteral("2.00 GB left"));
    EXPECT_EQ(labelText(&bought, "usedText"), QStringLiteral("1.00 GB used"));
}

// Renders the glyph large and reads the pixels where each mark draws.
QImage renderChangeKind(CloudPushFileChangeKind kind)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first. The alpha checks in the test
    // depend on unpainted pixels being fully transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CloudSyncChangeKindPainter(kind, CloudSyncFileChangeKindIcon::colorFor(kind)).paint(painter, QSizeF(100, 100));
    painter.end();
    return image;
}

// True when the pixel is nearly opaque and each colour channel is less than 12 away from the
// wanted one. This leaves room for smoothed edges: a red of 0x3F, which is 63, accepts 52 to 74.
bool paintedIn(const QImage &image, int x, int y, QRgb color)
{
    const QColor pixel = QColor::fromRgba(image.pixel(x, y));
    const QColor want = QColor::fromRgba(color);
    return pixel.alpha() > 200 && qAbs(pixel.red() - want.red()) < 12 && qAbs(pixel.green() - want.green()) < 12 &&
           qAbs(pixel.blue() - want.blue()) < 12;
}

TEST(ChangeKindIcon, GreenPlusAmberSparkRedMinus)
{
    const QImage added = renderChangeKind(CloudPushFileChangeKind::added);
    const QImage modified = renderChangeKind(CloudPushFileChangeKind::modified);
    const QImage deleted = renderChangeKind(CloudPushFileChangeKind::deleted);
    // Centre, the plus's upright stroke, the spark's dot, the hexagon's top corner.
    EXPECT_TRUE(paintedIn(added, 50, 50, 0xFF3FB950));
    // The point (50, 62) lies below the centre, where only the plus has paint in its colour. The
    // same point is checked as unpainted for the minus and the spark, which tells the three shapes
    // apart and not just their colours.
    EXPECT_TRUE(paintedIn(added, 50, 62, 0xFF3FB950));
    EXPECT_TRUE(paintedIn(deleted, 50, 50, 0xFFEF4444));
    EXPECT_TRUE(paintedIn(deleted, 60, 50, 0xFFEF4444));
    EXPECT_FALSE(paintedIn(deleted, 50, 62, 0xFFEF4444));
    EXPECT_TRUE(paintedIn(modified, 66, 24, 0xFFFBB03A));
    EXPECT_TRUE(paintedIn(modified, 40, 50, 0xFFFBB03A));
    EXPECT_FALSE(paintedIn(modified, 50, 62, 0xFFFBB03A));
    EXPECT_TRUE(paintedIn(added, 50, 9, 0xFF3FB950));
    // The glow reaches past the outline.
    EXPECT_GT(qAlpha(added.pixel(50, 4)), 0);
    // The glow must also end: the image's corner stays fully transparent.
    EXPECT_EQ(qAlpha(added.pixel(2, 2)), 0);

    const CloudSyncChangeKindPainter a(CloudPushFileChangeKind::added, Qt::green);
    EXPECT_FALSE(a.shouldRepaint(CloudSyncChangeKindPainter(CloudPushFileChangeKind::added, Qt::green)));
    EXPECT_TRUE(a.shouldRepaint(CloudSyncChangeKindPainter(CloudPushFileChangeKind::deleted, Qt::green)));
    EXPECT_TRUE(a.shouldRepaint(CloudSyncChangeKindPainter(CloudPushFileChangeKind::added, Qt::red)));
}

} // namespace
} // namespace orvane
