#pragma once

#include "app/ide/design/design_canvas_idle_widget.h"
#include "app/ide/design/design_canvas_project.h"
#include "app/ide/design/design_canvas_style_guide_widget.h"
#include "app/toolchain/preview_target_platform.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedLayout;

namespace orvane {

class ControllerDebug;
class ControllerDesignPreview;
class ControllerIdeSession;
class ControllerIdeSettings;
class DesignCanvasDeviceFrameWidget;
class DesignCanvasWebViewWidget;
class IdeDragStableBox;

// The lower layer of the design stage: the hosted preview in its device
// frame, the style guide, or the idle screens, from the debug controller's
// preview run and the design pane. It leaves the live pane for the style
// guide when a preview goes away.
class DesignCanvasWidget : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        ControllerDebug *debug = nullptr;
        ControllerDesignPreview *preview = nullptr;
        ControllerIdeSettings *settings = nullptr;
        ControllerIdeSession *session = nullptr;
        // The project's files, name and the failure screen's actions; none:
        // no files, no name and no buttons.
        std::shared_ptr<DesignCanvasProject> project;
    };

    explicit DesignCanvasWidget(Parts parts, QWidget *parent = nullptr);

    // The web view while the preview shows; none while it is released.
    DesignCanvasWebViewWidget *webView() const;
    DesignCanvasDeviceFrameWidget *frame() const;
    DesignCanvasIdleWidget *idle() const { return m_idle; }
    DesignCanvasStyleGuideWidget *styleGuide() const { return m_styleGuide; }
    QWidget *currentLayer() const;
    void refresh();

private:
    void releasePreview();

    Parts m_parts;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_previewSlot = nullptr;
    QPointer<IdeDragStableBox> m_box;
    QPointer<DesignCanvasDeviceFrameWidget> m_frame;
    QPointer<DesignCanvasWebViewWidget> m_webView;
    PreviewTargetPlatform m_frameTarget = PreviewTargetPlatform::ide;
    DesignCanvasIdleWidget *m_idle = nullptr;
    DesignCanvasStyleGuideWidget *m_styleGuide = nullptr;
    bool m_wasHostable = false;
};

} // namespace orvane
