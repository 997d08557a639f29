#pragma once

#include "scrivet/core/editor_selection.h"

#include <QHash>
#include <QString>

namespace orvane {

// The value exchanged with the platform's text input: positions are UTF-16
// units of `text`.
struct ImeEditingValue {
    QString text;
    EditorSelection selection;
    EditorRange composing;
    friend bool operator==(const ImeEditingValue &, const ImeEditingValue &) = default;
};

// The composing text shown over the document while an input method composes.
struct ImeComposition {
    qint64 startOffset = 0;
    QString text;
    qint64 cursorOffset = 0;
    QString displayText;
    friend bool operator==(const ImeComposition &, const ImeComposition &) = default;
};

inline size_t qHash(const ImeComposition &c, size_t seed = 0)
{
    return ::qHash(c.startOffset, seed) ^ ::qHash(c.text, seed) ^ ::qHash(c.cursorOffset, seed) ^
           ::qHash(c.displayText, seed);
}

// One change of the platform's value. Every delta carries the text before it
// and the selection and composing range after it (UTF-16 positions).
struct TextEditingDelta {
    enum class Kind { Insertion, Deletion, Replacement, NonTextUpdate };

    Kind kind = Kind::NonTextUpdate;
    QString oldText;
    QString text;                // inserted or replacing text
    qint64 insertionOffset = -1; // insertions
    EditorRange range;           // deleted or replaced range
    EditorSelection selection;
    EditorRange composing;

    // The platform's text after this delta.
    QString apply() const;
    ImeEditingValue valueAfter() const { return {apply(), selection, composing}; }
};

} // namespace orvane
