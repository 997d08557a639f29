#pragma once

#include "scrivet/native/rope_tree.h"

#include <QString>

#include <optional>

namespace orvane {

// A document controller's text at one revision, held without making it: the
// rope's tree shares its nodes with the live one, so taking a snapshot costs
// nothing whatever the document's size, and later edits never reach it. The
// whole text is made when text() is called. A snapshot is a plain value that
// any thread may read.
class ScrivetTextSnapshot {
public:
    struct Buffered {
        qint64 utf16Start = 0;
        qint64 utf16End = 0;
        QString text;
    };

    ScrivetTextSnapshot() = default;
    ScrivetTextSnapshot(RopeTree tree, std::optional<Buffered> buffered, qint64 revision, QString madeText);

    qint64 revision() const { return m_revision; }
    // The length of text() in UTF-16 units, without making it.
    qint64 utf16Length() const { return m_utf16Length; }
    QString text() const;

private:
    RopeTree m_tree;
    std::optional<Buffered> m_buffered;
    qint64 m_revision = 0;
    qint64 m_utf16Length = 0;
    // The text when the controller had already made it for this revision.
    QString m_madeText;
};

} // namespace orvane
