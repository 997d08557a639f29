#pragma once

#include "app/core/errors.h"
#include "app/platform/precise_date_time.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace orvane {

// The JSON view of chat documents: what their size is measured on and how
// their values read as text. Values JSON has no form for are made JSON-safe
// first: a document-store timestamp counts as its milliseconds since the
// epoch, a QDateTime as its ISO-8601 text.
class MessageDocJson {
public:
    // Compact JSON, UTF-8: no whitespace; in strings only the quotation mark,
    // the backslash and control characters are escaped.
    static QByteArray encode(const QVariant &value);
    // A value's text form: a text as itself, null as "null", numbers and
    // truth values as written in JSON (a whole real keeps ".0"), lists and
    // maps as their compact JSON.
    static QString valueText(const QVariant &value);
    // Whether the value is absent or null (a missing key reads as this too).
    static bool isNull(const QVariant &value);

    // The failure of a record reader meeting a value of the wrong kind.
    static OrvaneError typeError(const QString &reader, const QString &key, const QString &expected);
    // A stored date: in a local copy an ISO-8601 text (a text that does not
    // parse is a format error), in a document a document-store timestamp.
    // Anything else is a type error.
    static PreciseDateTime readDate(const QVariant &value, bool forLocalCache, const QString &reader,
                                    const QString &key);
    static QVariant writeDate(const PreciseDateTime &date, bool forLocalCache);
};

} // namespace orvane
