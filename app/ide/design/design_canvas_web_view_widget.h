#pragma once

#include "app/core/clock.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace orvane {

class EmbeddedWebViewController;

// The hosted preview in the embedded web view: a cache-busting address,
// retries of failed loads, a cleared cache per new build, service workers of
// an earlier build swept, and host keystrokes replayed in the page.
class DesignCanvasWebViewWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString missingUrlMessage = QStringLiteral("Preview URL is missing.");
    static inline const QString unsupportedMessage = QStringLiteral("Design needs the desktop WebView to run the app here.");
    static constexpr int maxRetries = 8;
    static constexpr qint64 retryDelayMs = 1000;
    static constexpr qint64 focusRearmDelayMs = 700;

    DesignCanvasWebViewWidget(const QString &previewUrl, qint64 revision, bool active, QWidget *parent = nullptr);
    ~DesignCanvasWebViewWidget() override;

    void setInputs(const QString &previewUrl, qint64 revision, bool active);

    EmbeddedWebViewController *controller() const { return m_controller.get(); }
    bool isUnsupported() const { return m_unsupported; }
    // The text shown in place of the page; empty while the page shows.
    QString messageText() const;
    int retryCount() const { return m_retryCount; }

    // Replays one host key event in the page; true when it was consumed.
    bool onHostKey(const QKeyEvent &event);

private:
    void mount();
    void load();
    void scheduleRetry(const QString &message);
    void onPageFinished();
    void dropInstalledServiceWorker(const QString &address);
    void prepareKeyboardBridge(bool unfocusHost);
    void onHostWindowFocused();
    void runScript(const QString &script, const QString &failurePrefix);
    bool pageHasFocus() const;
    void refreshView();

    QString m_previewUrl;
    qint64 m_revision = 0;
    bool m_active = false;

    std::unique_ptr<EmbeddedWebViewController> m_controller;
    bool m_unsupported = false;
    std::optional<QString> m_errorText;
    int m_retryCount = 0;
    qint64 m_loadedRevision = 0;
    std::optional<QString> m_sweepKey;
    std::optional<QString> m_address;
    TimerHandle m_retryTimer;
    TimerHandle m_focusTimer;
    int m_keyHandler = 0;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_blank = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_surface = nullptr;
};

} // namespace orvane
