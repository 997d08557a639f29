#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace orvane {

// A page that stays on what the program gave it: it goes only to the one
// address it was told to load (or, for a preview, within that address's
// origin), opens no windows, shows no prompts and is granted no permission.
class WebViewLockedPage final : public QWebEnginePage {
    Q_OBJECT
public:
    WebViewLockedPage(QWebEngineProfile *profile, QObject *parent);

    void allowOnly(const QUrl &url)
    {
        m_allowed = url;
        m_origin = false;
    }
    void allowOrigin(const QUrl &url)
    {
        m_allowed = url;
        m_origin = true;
    }
    int refusedNavigations() const { return m_refused; }
    int deniedPermissions() const { return m_denied; }
    static bool isSameOrigin(const QUrl &a, const QUrl &b);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }

private:
    QUrl m_allowed;
    bool m_origin = false;
    int m_refused = 0;
    int m_denied = 0;
};

} // namespace orvane
