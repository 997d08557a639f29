#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace orvane {

class ControllerCursorWorkspace;
class ControllerProject;
class OrvaneButton;

// "Codebase Indexing": the cloud index's progress, last sync and status, the
// project it belongs to, the two index settings and the Sync and Delete
// Index actions. It draws the workspace's state and keeps none of its own.
class CodebaseIndexPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;

    // `project` may be null (no project controller in this process).
    CodebaseIndexPanel(ControllerCursorWorkspace &workspace, ControllerProject *project, std::function<void()> onClose,
                       QWidget *parent = nullptr);

    // "Synced just now", "Synced 5m ago", "Synced 30h ago", from the clock's now.
    static QString _formatSynced(const QDateTime &lastSync);
    static QString _readyLabel(int fileCount);

    QLabel *percentLabel() const { return m_percent; }
    QLabel *syncedLabel() const { return m_synced; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *projectLine() const { return m_project; }
    OrvaneButton *syncButton() const { return m_sync; }
    OrvaneButton *deleteButton() const { return m_delete; }
    QWidget *closeButton() const { return m_close; }
    QWidget *autoIndexSwitch() const { return m_autoSwitch; }
    QWidget *respectIgnoreSwitch() const { return m_ignoreSwitch; }
    // The status colour the percentage, bar and status text take now.
    QColor statusColor() const;
    QColor statusTextColor() const;
    double progress() const;

    void refresh();

private:
    ControllerCursorWorkspace &m_workspace;
    QPointer<ControllerProject> m_projectController;
    std::function<void()> m_onClose;
    QLabel *m_percent = nullptr;
    QLabel *m_synced = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_project = nullptr;
    QWidget *m_autoSwitch = nullptr;
    QWidget *m_ignoreSwitch = nullptr;
    OrvaneButton *m_sync = nullptr;
    OrvaneButton *m_delete = nullptr;
    QWidget *m_close = nullptr;
    QColor m_statusTextColor;
};

} // namespace orvane
