#pragma once

#include <QString>
#include <QStringView>

namespace orvane {

// Many strings cut from a few large blocks. A large result of short strings
// (the lines of a big diff, the paths of a big query) would otherwise cost a
// heap block per string, and freeing it one more walk of the heap; a big
// diff's blocks were handed back to the system and faulted in afresh by the
// next one. Each string handed out holds a reference to its block, so it
// stays valid after the arena and behaves as any QString: a change to it
// copies it out first, and each ends in a NUL as Qt's strings do. A block
// lives while any of its strings does, so a caller that keeps one string
// keeps its block: size blocks for what a caller may keep.
class StringArena {
public:
    // Blocks of `blockUnits` UTF-16 units; a piece larger than that gets a
    // block of its own size.
    explicit StringArena(qsizetype blockUnits) : m_blockUnits(blockUnits) {}

    // The room `add` takes for `piece`: its units and the NUL after it.
    static qsizetype unitsFor(QStringView piece);

    // A string equal to `piece` (an empty one is an ordinary empty string).
    QString add(QStringView piece) { return add(piece, QStringView()); }
    // A string equal to `head` followed by `tail`.
    QString add(QStringView head, QStringView tail);

    // The last `units` of `text`, sharing its buffer: the NUL that ends the
    // text ends them too.
    static QString tailOf(const QString &text, qsizetype units);

private:
    QString m_block;
    char16_t *m_begin = nullptr;
    qsizetype m_room = 0;
    qsizetype m_used = 0;
    qsizetype m_blockUnits = 0;
};

} // namespace orvane
