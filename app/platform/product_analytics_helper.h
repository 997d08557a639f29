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

// The named product events with their fixed parameters, sent through
// AnalyticsHelper without waiting. Each event is also written to the debug
// log and kept in a bounded in-memory list of recent events.
class ProductAnalyticsHelper {
public:
    static constexpr int kKeptEvents = 200;

    // Trimmed, at most the first 100 characters.
    static QString clip(const QString &text);

    void login(bool isNewUser, const QString &method);
    void aiPromptSent(qint64 attachmentCount, bool fromQueue, const QString &modelMode);
    void aiRunFinished(qint64 durationMs, const QString &outcome, bool success);
    void projectCreated(const QString &typeId);
    void projectOpened(const QString &typeId);
    void projectDeleted(bool deleteFirebase, bool deleteLocal);
    void inviteSent(const QString &role);
    void inviteJoined(const QString &role);
    void deployStarted(const QString &kind);
    void deploySucceeded(const QString &kind);
    void deployFailed(const QString &kind);
    void checkoutStarted(const QString &purpose);
    void checkoutSucceeded(const QString &purpose);
    void billingViewed();
    void publishOpened();

    void logEvent(const QString &name, const QVariantMap &params = QVariantMap());
    // The signed-in user's id that events are attributed to; none clears it.
    void setUserId(const std::optional<QString> &userId);
    const std::optional<QString> &userId() const { return m_userId; }

    // The most recent events, oldest first.
    const QList<ProductAnalyticsEvent> &loggedEvents() const { return m_events; }
    // How many events were logged so far, those no longer kept included: a
    // mark that stays right once the kept list is full and drops its oldest.
    qint64 loggedEventCount() const { return m_loggedEventCount; }
    // The kept events logged after the mark `count`, oldest first.
    QList<ProductAnalyticsEvent> eventsSince(qint64 count) const;

private:
    QList<ProductAnalyticsEvent> m_events;
    qint64 m_loggedEventCount = 0;
    std::optional<QString> m_userId;
};

} // namespace orvane
