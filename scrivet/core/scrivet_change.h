#pragma once

#include <QtGlobal>

namespace orvane {

// What one round of a document controller's listeners is told: the revision
// the document reached and, when its text changed since the previous round,
// the one span that covers every edit in between. Offsets count Unicode
// scalars; the span starts at `start` in both texts, covered
// `removedLength` scalars of the text before and covers `insertedLength` of
// the text now. A listener keeps the revision it last saw instead of
// comparing whole texts.
struct ScrivetChange {
    qint64 revision = 0;
    bool textChanged = false;
    qint64 start = 0;
    qint64 removedLength = 0;
    qint64 insertedLength = 0;
};

} // namespace orvane
