#pragma once

#include "app/ide/workbench_surface.h"

#include <QWidget>

namespace orvane {

class OrvaneToolbarActionCluster;
class OrvaneToolbarSegmentButton;

// The switch between the design and the dev surface: two segments whose
// selected one is drawn in the accent colour; compact shows icons only.
class WorkbenchSurfaceToggleWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb selectedColor = 0xFFF26623;

    explicit WorkbenchSurfaceToggleWidget(bool compact = false, QWidget *parent = nullptr);

    OrvaneToolbarSegmentButton *segment(WorkbenchSurface surface) const;
    QString segmentLabel(WorkbenchSurface surface) const;

private:
    void rebuild();
    void select(WorkbenchSurface surface);

    bool m_compact;
    OrvaneToolbarActionCluster *m_cluster = nullptr;
    OrvaneToolbarSegmentButton *m_design = nullptr;
    OrvaneToolbarSegmentButton *m_dev = nullptr;
};

} // namespace orvane
