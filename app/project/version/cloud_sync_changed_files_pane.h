#pragma once

#include "app/project/git_workflow_helper.h"
#include "app/project/version/cloud_sync_list_pane_base.h"

#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace orvane {

// One changed file: its change-kind glyph, name and folder, and the per-file
// discard when the host offers one.
class CloudSyncChangedFileRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        CloudPushFileChangeView change;
        bool isSelected = false;
        bool showDiscard = false;
        bool isDiscarding = false;
    };
    CloudSyncChangedFileRow(const Options &options, std::function<void()> onTap, std::function<void()> onDiscard,
                            QWidget *parent = nullptr);
    const Options &options() const { return m_options; }
    // Null without a discard control or while the discard runs.
    QToolButton *discardButton() const { return m_discard; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Options m_options;
    std::function<void()> m_onTap;
    QToolButton *m_discard = nullptr;
};

// The keyboard-navigable list of changed files.
class CloudSyncChangedFilesPane : public CloudSyncListPaneBase {
    Q_OBJECT
public:
    struct Inputs {
        bool isLoading = false;
        QList<CloudPushFileChangeView> changes;
        std::optional<QString> selectedPath;
        std::optional<QString> discardingPath;
        bool autofocus = false;
        int focusRequest = 0;
    };
    struct Callbacks {
        std::function<void(const CloudPushFileChangeView &fileChange)> onSelect;
        // None: no discard control.
        std::function<void(const CloudPushFileChangeView &fileChange)> onDiscard;
        // None: arrow left is left to the surroundings.
        std::function<void()> onFocusHistory;
    };

    explicit CloudSyncChangedFilesPane(QWidget *parent = nullptr);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return m_inputs; }
    CloudSyncChangedFileRow *row(int index) const;

protected:
    int itemCount() const override { return m_inputs.isLoading ? 0 : int(m_inputs.changes.size()); }
    void moveSelection(int step) override;
    bool sideKey(int key) override;

private:

    Callbacks m_callbacks;
    Inputs m_inputs;
    bool m_hasInputs = false;
};

} // namespace orvane
