/*
 * Hosts the preview page in an embedded web view and falls back to a message when that can't be
 * done. The constructor calls mount() once, which creates the controller and starts load(); later
 * addresses and builds come in through setInputs(). Failed loads go to scheduleRetry(), finished
 * ones to onPageFinished(), which sweeps service workers and readies the page for keys.
 * refreshView() picks the visible layer from m_unsupported and m_errorText, so it has to follow a
 * change to either. Scripts and loads run as spawned coroutines that can outlast the call that
 * began them.
 */
#include "app/ide/design/design_canvas_web_view_widget.h"

#include "app/core/after_frame.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/design/design_canvas_keyboard_bridge_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/embedded_web_view_controller.h"
#include "app/platform/embedded_web_view_lifecycle_helper.h"
#include "app/platform/embedded_web_view_platform.h"
#include "app/platform/embedded_web_view_platform_helper.h"
#include "app/ui/hardware_keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QUrl>

namespace orvane {
namespace {

// The canvas colour the web view, the idle screens and the frames share.
constexpr QRgb kDesignCanvasColor = 0xFF161A22;

// Removes what an earlier build's service worker cached, then reloads once.
const char *const kServiceWorkerSweep =
    "(async function(){if(!('serviceWorker' in navigator))return;"
    "var regs=await navigator.serviceWorker.getRegistrations();if(!regs||regs.length===0)return;"
    "await Promise.all(regs.map(function(r){return r.unregister();}));"
    "if(window.caches){var keys=await caches.keys();await Promise.all(keys.map(function(k){return caches.delete(k);}));}"
    "location.reload();})();";

// Runs one script and turns a failure into a log line, so nothing is thrown into the spawned task.
// The strings are taken by value because the coroutine goes on after the caller's own have gone.
QCoro::Task<void> designCanvasRunScript(EmbeddedWebViewController *controller, QString script, QString failurePrefix)
{
    try {
        QCoro::Task<void> running = controller->executeScript(script);
        co_await std::move(running);
    } catch (...) {
        log(failurePrefix + errorText(std::current_exception()));
    }
}

} // namespace

DesignCanvasWebViewWidget::DesignCanvasWebViewWidget(const QString &previewUrl, qint64 revision, bool active,
                                                     QWidget *parent)
    : QWidget(parent), m_previewUrl(previewUrl), m_revision(revision), m_active(active)
{
    setObjectName(QStringLiteral("design_canvas_webview"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(kDesignCanvasColor));
    setPalette(colours);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Stands in for the page as long as there is no surface to show.
    m_blank = new QWidget;
    m_stack->addWidget(m_blank);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("design_canvas_webview_message"));
    // Error text from a failed load may hold angle brackets, which must not be read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(24, 24, 24, 24);
    m_message->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.55);"));
    m_stack->addWidget(m_message);

    QPointer<DesignCanvasWebViewWidget> self(this);
    // The handler is registered with a shared keyboard object, not with this widget, so it checks
    // that the widget still lives. The returned id is what the destructor needs to remove it.
    m_keyHandler = HardwareKeyboard::instance().addHandler([self](const QKeyEvent &event, HardwareKeyboard::KeyPhase) {
        return self && self->onHostKey(event);
    });
    connect(&DesignCanvasKeyboardBridgeHelper::hostWindowFocusTick(), &ChangeNotifier::changed, this,
            &DesignCanvasWebViewWidget::onHostWindowFocused);
    // Comes last, since mount() can go straight to refreshView(), which needs the stack and the
    // message label.
    mount();
}

DesignCanvasWebViewWidget::~DesignCanvasWebViewWidget()
{
    HardwareKeyboard::instance().removeHandler(m_keyHandler);
    m_focusTimer.cancel();
    m_retryTimer.cancel();
    if (m_controller) {
        // The page goes with its controller; the surface is the controller's.
        if (m_surface)
            m_surface->setParent(nullptr);
        // Ownership moves into the coroutine: its unique_ptr frees the controller once the
        // asynchronous disposal has ended, also when that throws. The widget itself is gone by
        // then or soon after.
        EmbeddedWebViewController *controller = m_controller.release();
        spawn([](EmbeddedWebViewController *owned) -> QCoro::Task<void> {
            std::unique_ptr<EmbeddedWebViewController> keep(owned);
            QCoro::Task<void> disposing = EmbeddedWebViewLifecycleHelper::disposeController(owned);
            co_await std::move(disposing);
        }(controller),
              QStringLiteral("DesignCanvasWebViewWidget.dispose"));
    }
}

QString DesignCanvasWebViewWidget::messageText() const
{
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

void DesignCanvasWebViewWidget::mount()
{
    const std::shared_ptr<EmbeddedWebViewPlatform> platform = EmbeddedWebViewPlatformHelper::platform();
    if (!platform) {
        m_unsupported = true;
        refreshView();
        return;
    }
    m_address = CloudWorkspaceHelper::previewWebViewUri(m_previewUrl, m_revision);
    // An address such as "localhost/app" has no scheme and can't be loaded, so it is treated like
    // a missing one.
    if (!m_address || QUrl(*m_address).scheme().isEmpty()) {
        m_unsupported = true;
        m_errorText = missingUrlMessage;
        refreshView();
        return;
    }
    try {
        std::unique_ptr<EmbeddedWebViewController> controller = platform->createPreviewController();
        controller->setBackgroundColor(QColor::fromRgba(kDesignCanvasColor));
        // The controller lives on during its disposal, after the widget, so its callbacks hold a
        // guarded pointer instead of a bare this.
        QPointer<DesignCanvasWebViewWidget> self(this);
        controller->setOnPageFinished([self] {
            if (self)
                self->onPageFinished();
        });
        controller->setOnWebResourceError([self](const EmbeddedWebResourceError &error) {
            if (self)
                self->scheduleRetry(error.description);
        });
        m_controller = std::move(controller);
        if (QWidget *surface = m_controller->surface()) {
            m_surface = surface;
            m_stack->addWidget(surface);
        }
    } catch (...) {
        log(QStringLiteral("Design canvas WebView failed: ") + errorWithStack(errorText(std::current_exception())));
        m_controller.reset();
        m_unsupported = true;
        refreshView();
        return;
    }
    refreshView();
    load();
}

void DesignCanvasWebViewWidget::load()
{
    if (!m_controller || !m_address)
        return;
    // Forgets the last swept page, so the one this load brings is swept again.
    m_sweepKey.reset();
    // The revision is noted before the cache is cleared, so a retry of the same build keeps its
    // cache. m_loadedRevision starts at 0, so a first load with revision 0 clears nothing. A
    // failed clear is logged and the load still goes on.
    if (m_revision != m_loadedRevision) {
        m_loadedRevision = m_revision;
        try {
            m_controller->clearCache();
        } catch (...) {
            log(QStringLiteral("Design canvas cache clear failed: ") + errorText(std::current_exception()));
        }
    }
    QPointer<DesignCanvasWebViewWidget> self(this);
    // What the coroutine needs is passed as parameters, which are copied into its frame. Captures
    // would belong to the temporary lambda and be gone when the load resumes.
    spawn([](QPointer<DesignCanvasWebViewWidget> widget, EmbeddedWebViewController *controller,
             QUrl url) -> QCoro::Task<void> {
        std::optional<QString> failure;
        try {
            QCoro::Task<void> loading = controller->loadRequest(url);
            co_await std::move(loading);
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        if (failure && widget)
            widget->scheduleRetry(*failure);
    }(self, m_controller.get(), QUrl(*m_address)),
          QStringLiteral("DesignCanvasWebViewWidget.load"));
}

void DesignCanvasWebViewWidget::scheduleRetry(const QString &message)
{
    // With maxRetries at 8, the first eight reports each start a wait of one second and the ninth
    // shows its message. Reports come both from load() and from the resource error callback, and
    // they share this count and timer. A finished page doesn't reset the count; new inputs do.
    if (m_retryCount < maxRetries) {
        ++m_retryCount;
        m_retryTimer.cancel();
        m_retryTimer = Clock::instance().singleShot(retryDelayMs, this, [this] { load(); });
        return;
    }
    m_errorText = message;
    refreshView();
}

void DesignCanvasWebViewWidget::onPageFinished()
{
    // A page can still finish after the retries ran out, and then takes the place of the error
    // text.
    if (m_errorText && !m_unsupported) {
        m_errorText.reset();
        refreshView();
    }
    prepareKeyboardBridge(true);
    if (m_controller)
        dropInstalledServiceWorker(m_controller->currentUrl().toString());
}

void DesignCanvasWebViewWidget::dropInstalledServiceWorker(const QString &address)
{
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed);
    // Query and fragment are left out: host "h.test" with path "/app/" gives "h.test/app/"
    // whatever follows. The script reloads the page, which ends up here again; the equal key then
    // stops a second sweep. Addresses without a host are compared as a whole.
    const QString key = url.isValid() && !url.host().isEmpty() ? url.host() + url.path() : trimmed;
    if (key.isEmpty() || key == m_sweepKey)
        return;
    m_sweepKey = key;
    runScript(QLatin1String(kServiceWorkerSweep), QStringLiteral("Design canvas service worker clear failed: "));
}

void DesignCanvasWebViewWidget::prepareKeyboardBridge(bool unfocusHost)
{
    if (!m_active)
        return;
    // The work waits for a frame, in which the canvas may have become inactive, hence the second
    // check of m_active.
    AfterFrame::schedule(this, [this, unfocusHost] {
        if (!m_active)
            return;
        if (unfocusHost)
            DesignCanvasKeyboardBridgeHelper::unfocusHostIfIdle();
        if (m_controller)
            runScript(DesignCanvasKeyboardBridgeHelper::focusScript(), QStringLiteral("Design canvas key bridge: "));
    });
}

void DesignCanvasWebViewWidget::onHostWindowFocused()
{
    // Several focus ticks in a row end in one run, 700 ms after the last. It passes false, so the
    // host's own focus is left as it is.
    m_focusTimer.cancel();
    m_focusTimer = Clock::instance().singleShot(focusRearmDelayMs, this, [this] {
        m_focusTimer = TimerHandle();
        if (m_active)
            prepareKeyboardBridge(false);
    });
}

void DesignCanvasWebViewWidget::runScript(const QString &script, const QString &failurePrefix)
{
    spawn(designCanvasRunScript(m_controller.get(), script, failurePrefix), QStringLiteral("DesignCanvasWebViewWidget.script"));
}

bool DesignCanvasWebViewWidget::pageHasFocus() const
{
    const QWidget *focused = QApplication::focusWidget();
    // Focus may sit on a child of the surface instead of on the surface itself.
    return m_surface && focused && (focused == m_surface || m_surface->isAncestorOf(focused));
}

bool DesignCanvasWebViewWidget::onHostKey(const QKeyEvent &event)
{
    // A focused page receives its keys from the engine itself.
    if (!m_active || !m_controller || pageHasFocus())
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // The helper decides whether the page gets the key; no script means the host keeps it. The
    // flags are all plain bools in the order alt, control, editing, meta, shift, so a swapped pair
    // would still compile.
    const std::optional<QString> script = DesignCanvasKeyboardBridgeHelper::javaScriptFor(
        event, modifiers.testFlag(Qt::AltModifier), modifiers.testFlag(Qt::ControlModifier),
        DesignCanvasKeyboardBridgeHelper::hostIsEditingText(), modifiers.testFlag(Qt::MetaModifier),
        modifiers.testFlag(Qt::ShiftModifier));
    if (!script)
        return false;
    runScript(*script, QStringLiteral("Design canvas key bridge: "));
    return true;
}

void DesignCanvasWebViewWidget::setInputs(const QString &previewUrl, qint64 revision, bool active)
{
    // Both comparisons need the old values, so they come before the members are overwritten.
    const bool activated = active && !m_active;
    const bool same = previewUrl == m_previewUrl && revision == m_revision;
    m_previewUrl = previewUrl;
    m_revision = revision;
    m_active = active;
    if (activated)
        prepareKeyboardBridge(true);
    if (same || m_unsupported)
        return;
    // A new address or build gets its full set of retries. The waiting retry is cancelled, or it
    // would load the page a second time.
    m_retryCount = 0;
    m_retryTimer.cancel();
    m_errorText.reset();
    m_address = CloudWorkspaceHelper::previewWebViewUri(m_previewUrl, m_revision);
    refreshView();
    load();
}

void DesignCanvasWebViewWidget::refreshView()
{
    if (!m_unsupported && !m_errorText) {
        m_stack->setCurrentWidget(m_surface ? m_surface : m_blank);
        return;
    }
    // A specific error text wins; the general message is for an unsupported view that has none.
    m_message->setText(m_errorText.value_or(unsupportedMessage));
    m_stack->setCurrentWidget(m_message);
}

} // namespace orvane
