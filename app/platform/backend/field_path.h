#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// The path of a field inside a document: "status", "memberRoles.u1". A segment
// that itself holds a dot (or any character outside letters, digits and "_")
// can be written between backticks: "fileBaselines.`lib/main.dart`".
// "__name__" stands for the document's id in queries.
class FieldPath {
public:
    FieldPath() = default;
    explicit FieldPath(QStringList segments) : m_segments(std::move(segments)) {}

    // Throws StoreError "invalid-argument" for an empty path or segment and
    // for an unterminated backtick.
    static FieldPath parse(const QString &text);
    static FieldPath documentId();
    static QString documentIdText() { return QStringLiteral("__name__"); }

    bool isEmpty() const { return m_segments.isEmpty(); }
    bool isDocumentId() const;
    const QStringList &segments() const { return m_segments; }
    // One text per path: simple segments joined by dots, others quoted.
    QString canonical() const;
    // One segment as canonical() writes it.
    static QString segmentText(const QString &segment);
    // True when this path is `other` or leads to a field inside it.
    bool isPrefixOf(const FieldPath &other) const;
    FieldPath child(const QString &segment) const;

    friend bool operator==(const FieldPath &a, const FieldPath &b) { return a.m_segments == b.m_segments; }
    friend bool operator<(const FieldPath &a, const FieldPath &b) { return a.m_segments < b.m_segments; }

private:
    QStringList m_segments;
};

} // namespace orvane
