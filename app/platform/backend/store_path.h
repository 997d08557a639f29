#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// A checked path of the document store. Collections have an odd number of
// segments ("Projects", "Projects/p1/Chats"), documents an even number
// ("Projects/p1"). Every segment is non-empty, not "." or "..", not of the
// reserved form "__x__" and at most 1500 bytes of UTF-8. Anything else is an
// "invalid-argument" error, so an id that holds a "/" can never reach another
// collection than the caller named.
class StorePath {
public:
    static StorePath document(const QString &path);
    static StorePath collection(const QString &path);

    const QString &path() const { return m_path; }
    bool isDocument() const { return m_segments.size() % 2 == 0; }
    const QStringList &segments() const { return m_segments; }
    // The last segment: a document's id or a collection's name.
    QString id() const { return m_segments.last(); }
    // A document's collection, or a collection's parent document ("" at the root).
    QString parentPath() const;

    // True when `path` is `prefix` or lies below it (segment-wise).
    static bool isWithin(const QString &path, const QString &prefix);

private:
    StorePath(QString path, QStringList segments) : m_path(std::move(path)), m_segments(std::move(segments)) {}

    QString m_path;
    QStringList m_segments;
};

} // namespace orvane
