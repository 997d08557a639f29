#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace orvane {

// A page that stays on what the program gave it: it goes only to the one
// address it was told to load, opens no windows and shows no prompts.
class WebViewLockedPage final : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    void allowOnly(const QUrl &url) { m_allowed = url; }
    int refusedNavigations() const { return m_refused; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }

private:
    QUrl m_allowed;
    int m_refused = 0;
};

} // namespace orvane
