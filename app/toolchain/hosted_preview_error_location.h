#pragma once

#include <QHashFunctions>
#include <QString>

namespace orvane {

// One compile error in the project's own source. The message does not take
// part in equality: one place reported twice is one location.
struct HostedPreviewErrorLocation {
    // Project-relative with "/" separators ("lib/main.dart").
    QString path;
    qint64 line = 1;
    qint64 column = 1;
    QString message;

    QString label() const { return path + QLatin1Char(':') + QString::number(line); }

    friend bool operator==(const HostedPreviewErrorLocation &a, const HostedPreviewErrorLocation &b)
    {
        return a.path == b.path && a.line == b.line && a.column == b.column;
    }
    friend size_t qHash(const HostedPreviewErrorLocation &location, size_t seed = 0)
    {
        return qHashMulti(seed, location.path, location.line, location.column);
    }
};

} // namespace orvane
