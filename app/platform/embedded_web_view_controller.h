#pragma once

#include "app/platform/embedded_web_resource_error.h"

#include <QColor>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace orvane {

// One embedded browser page. The page reaches the program only through the
// named script channels added here; everything it sends is data for the
// channel's handler, never a command. Handlers and the page-finished
// callback run on the UI thread.
class EmbeddedWebViewController {
public:
    using ChannelHandler = std::function<void(const QString &message)>;

    virtual ~EmbeddedWebViewController() = default;

    // Every document loaded afterwards gets a window object of that name whose
    // postMessage(text) reaches `handler`. A name outside
    // ^[A-Za-z_][A-Za-z0-9_]*$ throws ArgumentError "Invalid JavaScript channel".
    virtual void addJavaScriptChannel(const QString &name, ChannelHandler handler) = 0;
    // Called each time a navigation of the page completes.
    virtual void setOnPageFinished(std::function<void()> callback) = 0;
    // Called when the main frame fails to load, with the engine's status.
    virtual void setOnWebResourceError(std::function<void(const EmbeddedWebResourceError &)> callback) = 0;
    // Loads an address. One without a scheme fails with ArgumentError
    // "Missing scheme" before the engine is asked anything; so does every
    // address when the engine cannot start here. Does nothing once disposed.
    QCoro::Task<void> loadRequest(const QUrl &url);
    // The address last loaded or reported by the page; empty before.
    virtual QUrl currentUrl() const = 0;
    virtual void clearCache() = 0;
    // Kept and applied to every page shown afterwards.
    virtual void setBackgroundColor(const QColor &color) = 0;
    // Shows the page text. It is served from memory, so its size is not
    // limited the way an inline data address is. Does nothing once disposed.
    virtual void loadHtmlString(const QString &html) = 0;
    // Runs a script in the page; does nothing once disposed.
    virtual QCoro::Task<void> executeScript(const QString &script) = 0;
    // The script's result: a string as it is, any other value as JSON text,
    // "" when the script gives none (or the page went away meanwhile).
    virtual QCoro::Task<QString> executeScriptReturningResult(const QString &script) = 0;
    // The widget that shows the page (the controller owns it).
    virtual QWidget *surface() = 0;
    // Stops the page for good: pending scripts end with no result, channels
    // stay silent. A second call does nothing.
    virtual void dispose() = 0;

    static bool isValidChannelName(const QString &name);
    static inline const QString previewHasNoChannelsMessage = QStringLiteral("A preview page has no script channels.");
    static inline const QString unavailableMessage = QStringLiteral("Web preview is not available on this platform.");

protected:
    // The address has a scheme; the engine loads it.
    virtual QCoro::Task<void> loadUrl(const QUrl &url) = 0;

public:
    // Throws ArgumentError "Invalid JavaScript channel" for a name that is not.
    static void checkChannelName(const QString &name);
};

} // namespace orvane
