#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"
#include "app/ide/explorer/project_explorer_disk_paths_loader.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_user_config_model.h"
#include "app/ide/workbench/project_editor_code_zone.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvane {

class IdeTwoPaneSplit;
class OrvaneDashboardSubviewToolbar;
class ProjectExplorerTreePane;

// The page of an open project: Back and the version chip in the top row,
// and below them the explorer, the editor and the chat panel side by side in
// the user's zone order.
class ProjectEditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExplorerWidth = 260;
    static constexpr int kChatPanelWidth = 400;

    struct Parts {
        ControllerIdeSession *session = nullptr;
        QList<IdeLayoutZoneId> layoutOrder = defaultIdeLayoutOrder();
        CodeEditorThemeId theme{};
        // Taken over by the page.
        QWidget *chatPanel = nullptr;
        QWidget *versionChip = nullptr;
        std::function<void()> onBack;
        // The explorer's listing; root and revision default to the session's.
        ProjectExplorerDiskPathsLoader::Source explorerPaths;
        ProjectEditorCodeZone::WriterFactory writers;
        QString rootName;
    };

    explicit ProjectEditorView(Parts parts, QWidget *parent = nullptr);

    OrvaneDashboardSubviewToolbar *topBar() const { return m_topBar; }
    ProjectExplorerTreePane *explorerPane() const { return m_explorer; }
    ProjectEditorCodeZone *codeZone() const { return m_codeZone; }
    QWidget *chatPanel() const { return m_chatPanel; }
    QWidget *zone(IdeLayoutZoneId id) const;
    const QList<IdeLayoutZoneId> &layoutOrder() const { return m_order; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reloadExplorerIfStale();
    void applyExplorerPaths();
    void applyInitialWidths();
    int fixedWidthOf(IdeLayoutZoneId id) const;

    // The session can go before the page in tests that reset the container.
    QPointer<ControllerIdeSession> m_session;
    QList<IdeLayoutZoneId> m_order;
    QString m_rootName;
    OrvaneDashboardSubviewToolbar *m_topBar = nullptr;
    ProjectExplorerDiskPathsLoader *m_loader = nullptr;
    ProjectExplorerTreePane *m_explorer = nullptr;
    ProjectEditorCodeZone *m_codeZone = nullptr;
    QWidget *m_chatPanel = nullptr;
    IdeTwoPaneSplit *m_outer = nullptr;
    IdeTwoPaneSplit *m_inner = nullptr;
    bool m_widthsApplied = false;
};

} // namespace orvane
