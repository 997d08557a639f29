/*
 * Checks the session's explorer folders and side panels: which folders stay expanded, which widths
 * are kept for restoring, and which of these operations raise the change signal.
 */
#include "app/ide/session/controller_ide_session.h"
#include "tests/fixtures/fake_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(IdeSessionFoldersTest, CollapsingAFolderTakesItsDescendantsAndOnlyTheListOperationsNotify)
{
    FakeClock clock;
    ControllerIdeSession session;
    const QString root = ControllerIdeSession::projectRootFolderId;
    QSignalSpy changed(&session, &ChangeNotifier::changed);

    // One call gives one notification, however many folders it names. The root is added unasked
    // and "lib\\a" is stored as "lib/a".
    session.expandAllFolders({QStringLiteral("lib"), QStringLiteral("lib\\a"), QStringLiteral("lib/a/b"),
                              QStringLiteral("library")});
    EXPECT_EQ(session.expandedExplorerFolders(),
              (QSet<QString>{root, QStringLiteral("lib"), QStringLiteral("lib/a"), QStringLiteral("lib/a/b"),
                             QStringLiteral("library")}));
    EXPECT_EQ(changed.count(), 1);

    session.toggleFolder(QStringLiteral("lib"));
    // Folding lib takes lib/a and lib/a/b along but spares library, so a descendant is matched by
    // "lib/" and not by the bare prefix "lib".
    EXPECT_EQ(session.expandedExplorerFolders(), (QSet<QString>{root, QStringLiteral("library")}));
    session.toggleFolder(QStringLiteral("lib"));
    EXPECT_TRUE(session.expandedExplorerFolders().contains(QStringLiteral("lib")));
    session.toggleFolder(root);
    EXPECT_TRUE(session.expandedExplorerFolders().isEmpty());
    EXPECT_EQ(changed.count(), 1); // toggling never notifies

    session.setFolderExpanded(QStringLiteral("web"));
    session.collapseAllFolders();
    // Unlike toggling the root, which empties the set, collapsing all keeps the root itself
    // expanded.
    EXPECT_EQ(session.expandedExplorerFolders(), QSet<QString>{root});
    EXPECT_EQ(changed.count(), 3);
}

TEST(IdeSessionFoldersTest, SidePanelsFlipAndKeepOnlyAPositiveRestoreWidth)
{
    FakeClock clock;
    ControllerIdeSession session;
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    session.toggleExplorerPanelCollapsed();
    session.toggleAiPanelCollapsed();
    session.toggleAiPanelCollapsed();
    EXPECT_TRUE(session.explorerCollapsed());
    EXPECT_FALSE(session.aiPanelCollapsed());
    EXPECT_EQ(changed.count(), 3);

    // 240 is stored first, then 0 and -5 are ignored and must not overwrite it. Storing a width
    // does not notify, so the count stays at the three toggles.
    for (double width : {240.0, 0.0, -5.0})
        session.storePreCollapseExplorerWidth(width);
    session.storePreCollapseAiPanelWidth(0.0);
    EXPECT_EQ(session.explorerRestoreWidth(), 240.0);
    EXPECT_EQ(session.aiPanelRestoreWidth(), std::nullopt);
    EXPECT_EQ(changed.count(), 3);
}

} // namespace
