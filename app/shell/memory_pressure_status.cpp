/*
 * Turns the text of a meminfo file into available bytes and a load percentage. read() fetches the
 * text and logs failures, while parse() works on bytes alone, so it can be used without a file,
 * and needs both figures to give a snapshot.
 */
#include "app/shell/memory_pressure_status.h"

#include "app/core/log.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// A meminfo value in bytes: "MemAvailable:    1234 kB".
std::optional<qint64> meminfoBytes(const QByteArray &line, const QByteArray &key)
{
    // The colon is part of the match, so a longer key with the same beginning does not count.
    if (!line.startsWith(key + ':'))
        return std::nullopt;
    // "MemAvailable:    1234 kB" leaves "1234 kB" here, which becomes 1234 * 1024 = 1263616 bytes.
    const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
    if (parts.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = parts.first().toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    const bool inKilobytes = parts.size() > 1 && parts.at(1).toLower() == "kb";
    return inKilobytes ? value * 1024 : value;
}

} // namespace

std::optional<MemoryPressureSnapshot> MemoryPressureStatus::parse(const QByteArray &meminfo)
{
    std::optional<qint64> total;
    std::optional<qint64> available;
    for (const QByteArray &line : meminfo.split('\n')) {
        // The first usable line wins; an unusable one leaves the value open for a later line.
        if (!total)
            total = meminfoBytes(line, "MemTotal");
        if (!available)
            available = meminfoBytes(line, "MemAvailable");
    }
    if (!total || !available || *total <= 0)
        return std::nullopt;
    // With a total of 16000 and 4000 available this is 75. More available than total would make it
    // negative, which the clamp below lifts to 0.
    const double used = 100.0 - double(*available) / double(*total) * 100.0;
    MemoryPressureSnapshot snapshot;
    snapshot.availablePhysicalBytes = *available;
    snapshot.memoryLoadPercent = std::clamp(int(std::lround(used)), 0, 100);
    return snapshot;
}

std::optional<MemoryPressureSnapshot> MemoryPressureStatus::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("MemoryPressureStatus.read: ") + file.errorString());
        return std::nullopt;
    }
    // procfs files report size 0, so read until the end rather than by size.
    const QByteArray text = file.readAll();
    const auto snapshot = parse(text);
    if (!snapshot)
        log(QStringLiteral("MemoryPressureStatus.read: no MemTotal/MemAvailable in ") + path);
    return snapshot;
}

} // namespace orvane
