/*
 * Declares a cluster of segment buttons that shows which preview target is chosen and reports
 * clicks through a callback. The sources are shared with the caller, while the selection is held
 * here.
 */
#pragma once

#include "app/ide/preview/preview_run_toolbar_sources.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace orvane {

class OrvaneToolbarSegmentButton;

// Desktop, Tablet and Mobile: each is a web preview frame, so choosing one
// also brings the design surface forward.
class PreviewTargetPlatformButtons : public QWidget {
    Q_OBJECT
public:
    PreviewTargetPlatformButtons(std::shared_ptr<PreviewRunToolbarSources> sources, PreviewTargetPlatform selected,
                                 std::function<void(PreviewTargetPlatform)> onSelect, bool compact = false,
                                 QWidget *parent = nullptr);

    QList<OrvaneToolbarSegmentButton *> segments() const { return m_segments; }
    PreviewTargetPlatform selected() const { return m_selected; }
    // Does not run the callback, so a host can mirror the controller's target here without setting
    // off another store.
    void setSelected(PreviewTargetPlatform target);

private:
    void choose(PreviewTargetPlatform target);

    std::shared_ptr<PreviewRunToolbarSources> m_sources;
    PreviewTargetPlatform m_selected;
    std::function<void(PreviewTargetPlatform)> m_onSelect;
    // The same index in m_icons is the label inside that segment.
    QList<OrvaneToolbarSegmentButton *> m_segments;
    QList<QLabel *> m_icons;
    bool m_iconsPainted = false;
};

} // namespace orvane
