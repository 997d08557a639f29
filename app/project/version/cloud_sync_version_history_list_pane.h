/*
 * Declares the list of saved versions, the rows in it and the undo pill that a row can carry. The
 * pane takes its data through setInputs() and reports back through the Callbacks given at
 * construction, so it holds no port of its own. Rows and pills get plain std::function callbacks
 * in the same way. The pane supplies the item count, selection moves and side keys by overriding
 * members of CloudSyncListPaneBase.
 */
#pragma once

#include "app/project/git_workflow_helper.h"
#include "app/project/version/cloud_sync_list_pane_base.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

// The small amber pill on the newest version: "Undo", or "Undoing…" with a
// busy mark and no action while its undo runs.
class CloudSyncHistoryUndoButton : public QWidget {
    Q_OBJECT
public:
    CloudSyncHistoryUndoButton(bool isUndoing, std::function<void()> onPressed, QWidget *parent = nullptr);
    QString text() const;
    bool isUndoing() const { return m_isUndoing; }
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Fixed at construction with no setter, so going from "Undo" to "Undoing…" takes a new button.
    bool m_isUndoing;
    std::function<void()> m_onPressed;
    bool m_hovered = false;
    QLabel *m_label;
};

// One saved version: its time (and "Current" on the newest), then the change
// text and who saved it.
class CloudSyncHistorySidebarRow : public QWidget {
    Q_OBJECT
public:
    // A row is built from one Options value and offers no way to replace it, so a changed state
    // needs a new row.
    struct Options {
        CloudPushHistorySummary summary;
        bool isLatest = false;
        bool isSelected = false;
        bool isUndoing = false;
        bool showUndo = false;
        std::optional<QString> currentUserId;
    };
    CloudSyncHistorySidebarRow(const Options &options, std::function<void()> onTap, std::function<void()> onUndo,
                               QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    CloudSyncHistoryUndoButton *undoButton() const { return m_undo; }
    QString timeText() const;
    QString detailText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Options m_options;
    std::function<void()> m_onTap;
    // Starts as null, so callers of undoButton() have to allow for a row without a pill.
    CloudSyncHistoryUndoButton *m_undo = nullptr;
    QLabel *m_time;
    QLabel *m_detail;
};

// The keyboard-navigable list of saved versions, newest first.
class CloudSyncVersionHistoryListPane : public CloudSyncListPaneBase {
    Q_OBJECT
public:
    struct Inputs {
        QList<CloudPushHistorySummary> versions;
        // The newest, selected and undoing versions are named by sha, not by index, so each still
        // means the same version after a new save shifts the list.
        std::optional<QString> latestSha;
        std::optional<QString> selectedSha;
        std::optional<QString> undoingSha;
        bool undoEnabled = false;
        std::optional<QString> currentUserId;
        bool autofocus = false;
        int focusRequest = 0;
    };
    struct Callbacks {
        std::function<void(const CloudPushHistorySummary &entry)> onSelect;
        std::function<void(const CloudPushHistorySummary &entry)> onUndo;
        std::function<void()> onEnterFiles;
    };

    explicit CloudSyncVersionHistoryListPane(Callbacks callbacks, QWidget *parent = nullptr);
    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return m_inputs; }
    CloudSyncHistorySidebarRow *row(int index) const;

protected:
    // QList::size() is a qsizetype in Qt 6, hence the cast.
    int itemCount() const override { return int(m_inputs.versions.size()); }
    void moveSelection(int step) override;
    bool sideKey(int key) override;

private:

    Callbacks m_callbacks;
    Inputs m_inputs;
    bool m_hasInputs = false;
};

} // namespace orvane
