#pragma once

#include "app/ide/preview/preview_run_toolbar_sources.h"

#include <QWidget>

#include <memory>

namespace orvane {

class IdeNativeCursorRegion;
class PreviewRunToolbarWidget;
class PreviewScaleDownBox;
class PreviewTargetPlatformButtons;

// The design run bar's controls: the device buttons and the run toolbar for
// the chosen device, one row scaled down as a whole to fit.
class PreviewRunClusterWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultHeight = 36;

    explicit PreviewRunClusterWidget(std::shared_ptr<PreviewRunToolbarSources> sources, QWidget *parent = nullptr);

    PreviewTargetPlatformButtons *targets() const { return m_targets; }
    PreviewRunToolbarWidget *toolbar() const { return m_toolbar; }
    PreviewScaleDownBox *scaleBox() const { return m_scale; }
    IdeNativeCursorRegion *cursorRegion() const { return m_region; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    PreviewTargetPlatform storedTarget() const;
    void storeTarget(PreviewTargetPlatform target);
    void follow();

    std::shared_ptr<PreviewRunToolbarSources> m_sources;
    PreviewTargetPlatformButtons *m_targets = nullptr;
    PreviewRunToolbarWidget *m_toolbar = nullptr;
    PreviewScaleDownBox *m_scale = nullptr;
    IdeNativeCursorRegion *m_region = nullptr;
    bool m_normalizeScheduled = false;
};

} // namespace orvane
