#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class CRUDFirestore;

// Writes unexpected errors to the document store: one document in "Errors"
// and, when a user is signed in, the same document under
// Users/<uid>/Errors. The same error (code, description and text, trimmed)
// is stored at most once in 30 s, and while one document is being written
// further reports are only printed. Credentials in the texts are masked in
// the documents and the printed line alike.
class ErrorLog {
public:
    static constexpr int kMaxTextLength = 8000;
    static constexpr qint64 kRepeatWindowMs = 30000;
    static inline const QString kPlatform = QStringLiteral("windows");

    explicit ErrorLog(CRUDFirestore &firestore) : m_firestore(firestore) {}

    // Never fails to its caller.
    QCoro::Task<void> exception(QString errorCode, QString errorDescription, QString errorText,
                                std::optional<QString> stackTrace = {});

    // Trimmed, and cut to its first 8000 characters.
    static QString clipLoggedText(const QString &text);

private:
    // Whether this report may be written now; records it when it may.
    bool accept(const QString &errorCode, const QString &errorDescription, const QString &errorText);
    QCoro::Task<void> write(QString errorCode, QString errorDescription, QString errorText,
                            std::optional<QString> stackTrace);

    CRUDFirestore &m_firestore;
    // Error key -> when it was last accepted (clock milliseconds). Never pruned.
    QHash<QString, qint64> _exceptionLastSentAt;
    bool m_busy = false;
};

} // namespace orvane
