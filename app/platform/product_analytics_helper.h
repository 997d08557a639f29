#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One product event as it was logged.
struct ProductAnalyticsEvent {
    QString name;
    QVariantMap params;

    bool operator==(const ProductAnalyticsEvent &) const = default;
};

// The named product events with their fixed parameters. The analytics
// service that sends them does not exist yet: an event is written to the
// debug log and kept in a bounded in-memory list.
class ProductAnalyticsHelper {
public:
    static constexpr int kKeptEvents = 200;

    // Trimmed, at most the first 100 characters.
    static QString clip(const QString &text);

    void projectOpened(const QString &typeId);
    void projectCreated(const QString &typeId);
    void billingViewed();
    void publishOpened();

    void logEvent(const QString &name, const QVariantMap &params = QVariantMap());
    // The signed-in user's id that events are attributed to; none clears it.
    void setUserId(const std::optional<QString> &userId) { m_userId = userId; }
    const std::optional<QString> &userId() const { return m_userId; }

    // The most recent events, oldest first.
    const QList<ProductAnalyticsEvent> &loggedEvents() const { return m_events; }

private:
    QList<ProductAnalyticsEvent> m_events;
    std::optional<QString> m_userId;
};

} // namespace orvane
