#include "app/core/string_arena.h"

#include <algorithm>
#include <cstring>

namespace orvane {

StringArena::StringArena(qsizetype units)
{
    if (units <= 0)
        return;
    m_buffer = QString(units, Qt::Uninitialized);
    // Written once here, while the arena is the buffer's only owner: every
    // string handed out later shares it, so writing through the string
    // itself would copy it out.
    m_begin = reinterpret_cast<char16_t *>(m_buffer.data());
}

qsizetype StringArena::unitsFor(QStringView piece)
{
    return piece.isEmpty() ? 0 : piece.size() + 1;
}

QString StringArena::add(QStringView piece)
{
    const qsizetype needed = unitsFor(piece);
    if (needed == 0 || m_begin == nullptr || needed > m_buffer.size() - m_used)
        return piece.toString();
    char16_t *const at = m_begin + m_used;
    std::memcpy(at, piece.utf16(), size_t(piece.size()) * sizeof(char16_t));
    at[piece.size()] = u'\0';
    m_used += needed;
    // A copy of the buffer's handle takes a reference to it; narrowed to the
    // piece, it is a string of its own over the shared block.
    QString::DataPointer slice = m_buffer.data_ptr();
    slice.ptr = at;
    slice.size = piece.size();
    return QString(std::move(slice));
}

} // namespace orvane
