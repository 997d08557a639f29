/*
 * Chooses what the design canvas shows: the hosted preview, the style guide or an idle screen.
 * Changes of the debug, preview and settings objects all lead to refresh(), which works the whole
 * state out anew and switches the stack. The preview's widgets exist only while it is visible; the
 * other two layers are made once in the constructor and kept. m_wasHostable carries one fact from
 * one refresh to the next, so that the end of a live preview can be noticed.
 */
#include "app/ide/design/design_canvas_widget.h"

#include "app/design/controller_design_preview.h"
#include "app/design/design_canvas_idle_copy_helper.h"
#include "app/ide/controller_debug.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/design/design_canvas_device_frame_widget.h"
#include "app/ide/design/design_canvas_web_view_widget.h"
#include "app/ide/workbench/ide_drag_stable_box.h"
#include "app/platform/embedded_web_view_clip_widget.h"
#include "app/toolchain/hosted_preview_error_helper.h"
#include "app/toolchain/preview_target_platform_helper.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The order of the checks sets the priority: a failure is reported even if the session is no
// longer active. A device id that matches no known browser platform is described as an external
// window.
QString designCanvasIdleMessage(const DebugSessionModel &session, bool active, bool failed)
{
    if (failed)
        return DesignCanvasIdleCopyHelper::failedMessage(session.errorMessage.value_or(QString()));
    if (!active)
        return QStringLiteral("Press Play to build and host the web preview.");
    const std::optional<PreviewTargetPlatform> target =
        PreviewTargetPlatformHelper::platformForFlutterBrowserId(session.deviceId);
    if (!target)
        return QStringLiteral("Preview is running in an external window.");
    return QStringLiteral("Preview is running in ") + PreviewTargetPlatformHelper::label(*target) + QLatin1Char('.');
}

} // namespace

// The session, debug and preview parts are used without a check and have to be set. The project
// and the settings may be null.
DesignCanvasWidget::DesignCanvasWidget(Parts parts, QWidget *parent) : QWidget(parent), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("design_canvas"));
    setAccessibleName(QStringLiteral("Design canvas"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#design_canvas{background:#161a22;}"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_previewSlot = new QWidget;
    auto *slotLayout = new QVBoxLayout(m_previewSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_previewSlot);
    m_styleGuide = new DesignCanvasStyleGuideWidget(*m_parts.session, m_parts.project.get());
    m_stack->addWidget(m_styleGuide);
    m_idle = new DesignCanvasIdleWidget;
    m_stack->addWidget(m_idle);
    for (ChangeNotifier *source : std::initializer_list<ChangeNotifier *>{m_parts.debug, m_parts.preview, m_parts.settings}) {
        if (source)
            connect(source, &ChangeNotifier::changed, this, &DesignCanvasWidget::refresh);
    }
    refresh();
}

DesignCanvasWebViewWidget *DesignCanvasWidget::webView() const
{
    return m_webView.data();
}

DesignCanvasDeviceFrameWidget *DesignCanvasWidget::frame() const
{
    return m_frame.data();
}

QWidget *DesignCanvasWidget::currentLayer() const
{
    return m_stack->currentWidget();
}

// May be called with nothing mounted, as refresh() does on each pass without a visible preview:
// deleting a null pointer has no effect.
void DesignCanvasWidget::releasePreview()
{
    // The page goes at once: a returning preview mounts a fresh web view.
    delete m_box.data();
    m_box.clear();
    m_frame.clear();
    m_webView.clear();
}

void DesignCanvasWidget::refresh()
{
    const DebugSessionModel &session = m_parts.debug->session();
    const bool active = DebugSessionModel::isLive(session.state);
    const bool failed = session.state == DebugSessionState::failed;
    const QString address = session.previewUrl.value_or(QString()).trimmed();
    const bool ready = m_parts.debug->hostedPreviewLive();
    // A live session isn't enough: the address must be more than whitespace and the hosted preview
    // must be up.
    const bool hostable = active && !address.isEmpty() && ready;
    const bool styleGuideShown = m_parts.preview->pane() == DesignCanvasPane::styleGuide;
    const bool idleShown = !hostable && !styleGuideShown;
    const bool building = active && !failed && !ready;
    // Without settings the canvas counts as being in the design workbench.
    const bool designSurface = !m_parts.settings || m_parts.settings->isDesignWorkbench();
    const bool visible = hostable && !styleGuideShown && designSurface;

    // True only on the pass where the preview stops being hostable. A session in the starting
    // state is left out, so a restart doesn't move the user to another pane.
    const bool leftLive = m_wasHostable && !hostable && session.state != DebugSessionState::starting;
    m_wasHostable = hostable;

    if (visible) {
        const PreviewTargetPlatform target = m_parts.debug->previewPlatform();
        // The device frame is built for one platform, so a new target needs new widgets.
        if (m_webView && m_frameTarget != target)
            releasePreview();
        // The number of completed builds serves as the revision: going from 3 to 4 makes the web
        // view clear its cache and load again, while an equal number and address leave the page
        // alone.
        const qint64 revision = m_parts.debug->completedBuilds();
        if (!m_webView) {
            m_frameTarget = target;
            auto *web = new DesignCanvasWebViewWidget(address, revision, true);
            m_webView = web;
            auto *frame = new DesignCanvasDeviceFrameWidget(target, web);
            m_frame = frame;
            auto *box = new IdeDragStableBox(new EmbeddedWebViewClipWidget(10, frame), true);
            m_box = box;
            m_previewSlot->layout()->addWidget(box);
        } else {
            m_webView->setInputs(address, revision, true);
        }
        m_stack->setCurrentWidget(m_previewSlot);
    } else {
        // Also runs when the style guide merely covers a live preview, so coming back to it loads
        // the page afresh.
        releasePreview();
    }
    if (styleGuideShown) {
        if (m_parts.project)
            m_styleGuide->setProjectName(m_parts.project->projectName());
        m_stack->setCurrentWidget(m_styleGuide);
    } else if (idleShown) {
        DesignCanvasIdleWidget::Inputs inputs;
        inputs.message = designCanvasIdleMessage(session, active, failed);
        inputs.failed = failed;
        inputs.building = building;
        inputs.waitingForMachine = m_parts.debug->queueReason() == QLatin1String("waiting_for_node");
        inputs.buildStartedAt = m_parts.debug->buildStartedAt();
        // The error text and log lines are searched for locations only after a failure; otherwise
        // the list stays empty.
        if (failed) {
            inputs.locations = HostedPreviewErrorHelper::parseLocations(session.errorMessage, session.logLines);
            inputs.opensLocations = true;
        }
        // A prompt of nothing but whitespace offers no fix.
        if (!session.agentFixPrompt.value_or(QString()).trimmed().isEmpty())
            inputs.offersFix = true;
        m_idle->setInputs(std::move(inputs), m_parts.project.get());
        m_stack->setCurrentWidget(m_idle);
    } else if (!visible) {
        // Reached when the preview could be hosted but the design workbench isn't shown. The slot
        // is empty then, as the preview was released above.
        m_stack->setCurrentWidget(m_previewSlot);
    }
    // Left until the end because the pane change can signal and bring control back into refresh().
    // m_wasHostable is already up to date by then, so the nested pass doesn't switch again. A user
    // who is already on another pane stays there.
    if (leftLive && m_parts.preview->pane() == DesignCanvasPane::live)
        m_parts.preview->setPane(DesignCanvasPane::styleGuide);
}

} // namespace orvane
