#pragma once

#include "app/design/controller_design_preview.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace orvane {

class OrvaneToolbarSegmentButton;

// The canvas's vertical tool strip: Preview, then Palette, the tool of the
// shown pane tinted with the accent.
class DesignCanvasToolbarWidget : public QWidget {
    Q_OBJECT
public:
    DesignCanvasToolbarWidget(ControllerDesignPreview &preview, std::function<void(DesignCanvasTool)> onTool,
                              QWidget *parent = nullptr);

    // In strip order: image ("Preview"), then palette ("Palette").
    QList<OrvaneToolbarSegmentButton *> segments() const { return m_segments; }
    QSize sizeHint() const override;

private:
    void sync();

    ControllerDesignPreview &m_preview;
    std::function<void(DesignCanvasTool)> m_onTool;
    QWidget *m_cluster = nullptr;
    QList<OrvaneToolbarSegmentButton *> m_segments;
    QList<QLabel *> m_icons;
};

} // namespace orvane
