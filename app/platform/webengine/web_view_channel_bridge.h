#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace orvane {

// The one object a page sees through the web channel: it can post a text on
// a named channel, nothing else. The text is handed on as data.
class WebViewChannelBridge final : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QString &channel, const QString &message)>;

    WebViewChannelBridge(Sink sink, QObject *parent) : QObject(parent), m_sink(std::move(sink)) {}

    Q_INVOKABLE void post(const QString &channel, const QString &message)
    {
        if (m_sink)
            m_sink(channel, message);
    }

    void detach() { m_sink = nullptr; }

private:
    Sink m_sink;
};

} // namespace orvane
