#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace orvane {

// What one agent turn achieved; stored on the chat session.
struct AiTurnOutcome {
    QString runId;
    bool filesChanged = false;
    qint64 toolsUsed = 0;
    bool skillUsed = false;
    bool verifyUsed = false;
    std::optional<bool> verifySucceeded;

    // None unless the value is an object; never fails on a malformed member.
    static std::optional<AiTurnOutcome> fromMap(const QVariant &value);
    QVariantMap toMap() const;

    // Whether any of the chat's edited paths changed during the turn: a
    // pending review, a current text that differs from the baseline, or
    // without a baseline any non-empty current text.
    static bool filesChangedFromWorkspace(const std::function<std::optional<QString>(const QString &)> &baselineFor,
                                          const std::function<QString(const QString &)> &currentContentFor,
                                          const QStringList &paths,
                                          const std::function<bool(const QString &)> &hasPendingReview);

    // The verify tool's verdict from its result: a boolean "success", else
    // "success: true" / "success: false" in its text; none when unknown.
    static std::optional<bool> verifySucceededFromResult(const QVariant &result);

    friend bool operator==(const AiTurnOutcome &, const AiTurnOutcome &) = default;
};

} // namespace orvane
