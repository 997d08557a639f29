#pragma once

#include <QString>
#include <QStringView>

namespace orvane {

// Many strings cut from one buffer. A large result of short strings (the
// lines of a big diff) would otherwise cost one heap block per string; the
// allocator hands the freed blocks back to the system, and the next result
// of the same size faults every page in again. Each string handed out holds
// a reference to the one buffer, so it stays valid after the arena and
// behaves as any QString: a change to it copies it out first, and each ends
// in a NUL as Qt's strings do. The buffer lives while any of them does.
class StringArena {
public:
    // Room for pieces of `units` UTF-16 units in all; the buffer never grows.
    explicit StringArena(qsizetype units);

    // The room `add` takes for `piece`: its units and the NUL after it.
    static qsizetype unitsFor(QStringView piece);

    // A string equal to `piece`, inside the buffer. A piece that does not fit
    // in the room left, and an empty one, is an ordinary string of its own.
    QString add(QStringView piece);

private:
    QString m_buffer;
    char16_t *m_begin = nullptr;
    qsizetype m_used = 0;
};

} // namespace orvane
