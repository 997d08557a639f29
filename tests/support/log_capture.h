#pragma once

#include <QString>
#include <QStringList>

namespace orvane::test {

// Captures the lines written through orvane::log() while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    bool contains(const QString &fragment) const;
    int count(const QString &fragment) const;
    void clear();
};

} // namespace orvane::test
