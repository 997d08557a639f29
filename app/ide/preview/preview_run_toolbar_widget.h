#pragma once

#include "app/ide/preview/debug_session_model.h"
#include "app/ide/preview/preview_run_toolbar_sources.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <tuple>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;

namespace orvane {

class IdePanelHeaderIconButton;

// Run, refresh and stop of the hosted preview with its status badge; the
// buttons follow the preview controller's state. The row scales itself down
// to fit unless its host scales a larger row around it (withoutScaleDown).
class PreviewRunToolbarWidget : public QWidget {
    Q_OBJECT
public:
    PreviewRunToolbarWidget(std::shared_ptr<PreviewRunToolbarSources> sources, PreviewTargetPlatform target,
                            bool withoutScaleDown = false, QWidget *parent = nullptr);

    void setTarget(PreviewTargetPlatform target) { m_target = target; }
    PreviewTargetPlatform target() const { return m_target; }
    bool scalesItself() const { return m_scalesItself; }
    QString badgeToolTip() const;
    QString statusLabel() const;
    QList<IdePanelHeaderIconButton *> buttons() const { return m_buttons; }
    // The button with that tooltip, or nullptr.
    IdePanelHeaderIconButton *button(const QString &label) const;

private:
    void rebuild();
    QCoro::Task<void> runStart();
    QCoro::Task<void> runRefresh();

    std::shared_ptr<PreviewRunToolbarSources> m_sources;
    PreviewTargetPlatform m_target;
    bool m_scalesItself = true;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_badge = nullptr;
    QLabel *m_badgeDot = nullptr;
    QLabel *m_badgeText = nullptr;
    QList<IdePanelHeaderIconButton *> m_buttons;
    // What the buttons were last made from: state, has an address, has a
    // project.
    std::optional<std::tuple<DebugSessionState, bool, bool>> m_shape;
};

} // namespace orvane
