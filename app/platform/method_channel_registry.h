#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

namespace orvane {

// The answer to one call on a named channel.
struct MethodResult {
    enum class Kind { value, error, notImplemented };

    Kind kind = Kind::notImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;

    static MethodResult success(QVariant value) { return {Kind::value, std::move(value), {}, {}}; }
    static MethodResult failure(QString code, QString message)
    {
        return {Kind::error, {}, std::move(code), std::move(message)};
    }
    static MethodResult notImplemented() { return {}; }
};

// Named channels between the application and the host program. A handler
// answers synchronously, on the thread that calls; a channel without a
// handler answers "not implemented", as does a handler for a method it does
// not know.
class MethodChannelRegistry {
public:
    using Handler = std::function<MethodResult(const QString &method, const QVariant &arguments)>;

    static MethodChannelRegistry &instance();

    // Replaces the channel's handler; an empty handler removes it.
    void setHandler(const QString &channel, Handler handler);
    bool hasHandler(const QString &channel) const;
    MethodResult invoke(const QString &channel, const QString &method, const QVariant &arguments = {}) const;

private:
    QHash<QString, Handler> m_handlers;
};

} // namespace orvane
