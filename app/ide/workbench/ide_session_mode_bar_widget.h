#pragma once

#include "app/project/project_model.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace orvane {

class OrvaneToolbarBackButton;
class WorkbenchSurfaceToggleWidget;

// The project editor's top bar, drawn in the window's title-bar band: back,
// the project's identity and presence, the design/dev switch, the project's
// actions and the token balance. What no control covers moves the window.
class IdeSessionModeBarWidget : public QWidget {
    Q_OBJECT
public:
    // The trailing controls turn icon-only when their slot is narrower.
    static constexpr int compactBelow = 440;

    IdeSessionModeBarWidget(QString title, std::function<void()> onBack, QWidget *parent = nullptr);
    ~IdeSessionModeBarWidget() override;

    OrvaneToolbarBackButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *typeLabel() const { return m_type; }
    WorkbenchSurfaceToggleWidget *surfaceToggle() const { return m_toggle; }
    // The part on the right that holds the trailing controls.
    QWidget *trailingSlot() const { return m_trailingSlot; }
    bool trailingCompact() const { return m_compact; }
    // The version chip, null without a project.
    CloudSyncToolbarWidget *versionChip() const { return m_versionChip; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void rebuildIdentity(const std::optional<ProjectModel> &project);
    void rebuildTrailing();
    std::optional<ProjectModel> openProject() const;

    QString m_titleText;
    std::function<void()> m_onBack;
    bool m_compact = false;
    OrvaneToolbarBackButton *m_back = nullptr;
    QWidget *m_identity = nullptr;
    QHBoxLayout *m_identityRow = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_type = nullptr;
    WorkbenchSurfaceToggleWidget *m_toggle = nullptr;
    QWidget *m_trailingSlot = nullptr;
    QHBoxLayout *m_trailingRow = nullptr;
    QPointer<QWidget> m_trailing;
    // The project the trailing controls were made for.
    std::optional<ProjectModel> m_trailingProject;
    QPointer<CloudSyncToolbarWidget> m_versionChip;
};

} // namespace orvane
