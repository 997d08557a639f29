/*
 * Shows the hosted preview under a bar of run controls, or a line of text when there is no page to
 * show. The constructor puts both faces in one stack and asks the platform for a web view once.
 * From then on each change of the debug controller runs refresh(), which picks the face from the
 * session and starts a load only when the address or the count of completed builds has moved.
 */
#include "app/ide/preview/preview_pane_widget.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/ide/controller_debug.h"
#include "app/ide/preview/preview_open_in_browser_button.h"
#include "app/ide/preview/preview_run_cluster_widget.h"
#include "app/ide/workbench/ide_drag_stable_box.h"
#include "app/platform/embedded_web_view_clip_widget.h"
#include "app/platform/embedded_web_view_controller.h"
#include "app/platform/embedded_web_view_lifecycle_helper.h"
#include "app/platform/embedded_web_view_platform.h"
#include "app/platform/embedded_web_view_platform_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Nothing of the page is touched after the load request returns: the pane
// may be gone by then.
QCoro::Task<void> previewPaneLoad(EmbeddedWebViewController *page, QUrl url)
{
    // The task is spawned and nobody awaits its result, so a failed load is caught and logged
    // here.
    try {
        QCoro::Task<void> loading = page->loadRequest(url);
        co_await std::move(loading);
    } catch (...) {
        log(QStringLiteral("PreviewPaneWidget.load: ") + errorText(std::current_exception()));
    }
}

} // namespace

PreviewPaneWidget::PreviewPaneWidget(PreviewRunToolbarSources sources, QWidget *parent)
    : QWidget(parent), m_sources(std::move(sources))
{
    ControllerDebug *debug = m_sources.debug;
    m_cluster = new PreviewRunClusterWidget(m_sources);
    m_open = new PreviewOpenInBrowserButton(debug);

    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(m_cluster, 0, Qt::AlignLeft | Qt::AlignVCenter);
    bar->addWidget(m_open, 0, Qt::AlignLeft | Qt::AlignVCenter);
    bar->addStretch(1);

    m_placeholder = new QLabel();
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    auto *body = new QWidget();
    m_stack = new QStackedLayout(body);
    m_stack->addWidget(m_placeholder);

    // There may be no platform, and creating the controller may throw. Either way m_page and m_box
    // stay null, and refresh() shows the unavailable message once an address arrives.
    if (std::shared_ptr<EmbeddedWebViewPlatform> platform = EmbeddedWebViewPlatformHelper::platform()) {
        try {
            m_page = platform->createPreviewController();
        } catch (...) {
            log(QStringLiteral("PreviewPaneWidget: ") + errorText(std::current_exception()));
        }
    }
    if (m_page) {
        // A page drawn off screen has no surface of its own to place.
        QWidget *surface = m_page->surface() ? m_page->surface() : new QWidget();
        m_box = new IdeDragStableBox(new EmbeddedWebViewClipWidget(8, surface), false);
        m_stack->addWidget(m_box);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->addLayout(bar);
    column->addWidget(body, 1);

    if (debug)
        connect(debug, &ChangeNotifier::changed, this, &PreviewPaneWidget::refresh);
    refresh();
}

PreviewPaneWidget::~PreviewPaneWidget()
{
    if (m_page)
        spawn(EmbeddedWebViewLifecycleHelper::disposeController(m_page.get()), QStringLiteral("PreviewPaneWidget"));
}

PreviewRunToolbarWidget *PreviewPaneWidget::toolbar() const { return m_cluster->toolbar(); }

PreviewTargetPlatformButtons *PreviewPaneWidget::targets() const { return m_cluster->targets(); }

QString PreviewPaneWidget::placeholderText() const
{
    // Asks the stack which face is up, because the label keeps its last text while the page shows.
    return m_stack->currentWidget() == m_placeholder ? m_placeholder->text() : QString();
}

void PreviewPaneWidget::showPlaceholder(const QString &text)
{
    m_placeholder->setText(text);
    m_stack->setCurrentWidget(m_placeholder);
    // The box stays in the stack behind the placeholder, so it is switched off here and on again
    // in refresh(). It is null when no web view was made.
    if (m_box)
        m_box->setEnabledFlag(false);
}

void PreviewPaneWidget::refresh()
{
    ControllerDebug *debug = m_sources.debug;
    if (!debug)
        return;
    const DebugSessionModel &session = debug->session();
    const QString address = session.previewUrl.value_or(QString()).trimmed();
    if (address.isEmpty()) {
        // An error is shown before any state text, but only while there is no address. With "port
        // busy" set the pane shows that; with no error a starting session shows the preparing
        // text, and an idle or stopped one the invitation to run.
        const QString error = session.errorMessage.value_or(QString()).trimmed();
        showPlaceholder(!error.isEmpty() ? error
                        : DebugSessionModel::isLive(session.state) ? QStringLiteral("Preparing the preview…")
                                                                   : QStringLiteral("Run the preview to see the project here."));
        return;
    }
    if (!m_page || !m_box) {
        showPlaceholder(EmbeddedWebViewController::unavailableMessage);
        return;
    }
    m_stack->setCurrentWidget(m_box);
    m_box->setEnabledFlag(true);
    const QUrl url(address);
    // Both must match to skip the load. If the count goes from 2 to 3 at the same address the page
    // is loaded again, while a new log line at count 3 leaves it alone.
    if (url == m_loaded && debug->completedBuilds() == m_loadedBuild)
        return;
    // Recorded before the load starts, so changes that arrive while it runs do not start it again.
    // A failed load is likewise not repeated until the address or the count changes.
    m_loaded = url;
    m_loadedBuild = debug->completedBuilds();
    spawn(previewPaneLoad(m_page.get(), url), QStringLiteral("PreviewPaneWidget.load"));
}

} // namespace orvane
