#pragma once

#include "app/ui/theme_values.h"

#include <QList>
#include <QString>

namespace orvane {

// A piece of a line in one style.
struct IdeStyledRun {
    QString text;
    TextStyleSpec style;
};

// Turns a line with terminal colour and weight sequences into styled runs.
// The sequences are never shown: other control sequences vanish without
// effect, and stray or cut-off escapes are dropped rather than shown raw.
class IdeTerminalAnsiHelper {
public:
    // One run or more, in order. A line made only of sequences gives one
    // empty run in `base`; one trailing carriage return (a CRLF line end)
    // is dropped.
    static QList<IdeStyledRun> toTextSpan(const QString &line, const TextStyleSpec &base);
    // The style after one control sequence.
    static TextStyleSpec applySgr(const TextStyleSpec &current, const TextStyleSpec &base, const QString &sequence);
    // The runs as rich text whose texts show as typed.
    static QString toHtml(const QList<IdeStyledRun> &runs);
};

} // namespace orvane
