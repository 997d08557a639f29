#pragma once

#include "scrivet/native/rope_bridge.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace orvane {

struct EditorSelection;

// The editor's face of one core rope: each call is one core call. It holds
// nothing but the handle; callers clamp offsets and lines first (the core
// clamps too, so a stray value never crashes). Negative arguments count as 0.
class Rope {
public:
    explicit Rope(std::shared_ptr<RopeBridge> handle) : m_handle(std::move(handle)) {}

    QString getText() const { return m_handle->getText(); }
    qint64 length() const { return toSigned(m_handle->lenChars()); }
    qint64 lineCount() const { return toSigned(m_handle->lenLines()); }
    QString getLineText(qint64 line) const { return m_handle->line(toUnsigned(line)); }
    qint64 getLineStartOffset(qint64 line) const { return toSigned(m_handle->lineToChar(toUnsigned(line))); }
    qint64 getLineAtOffset(qint64 offset) const { return toSigned(m_handle->charToLine(toUnsigned(offset))); }
    QString substring(qint64 start, qint64 end) const { return m_handle->slice(toUnsigned(start), toUnsigned(end)); }
    QString charAt(qint64 offset) const { return m_handle->charAt(toUnsigned(offset)); }
    void insert(qint64 offset, const QString &text) { m_handle->insert(toUnsigned(offset), text); }
    void remove(qint64 start, qint64 end) { m_handle->remove(toUnsigned(start), toUnsigned(end)); }
    EditorSelection selection() const;
    void setSelection(const EditorSelection &selection);
    QStringList cachedLinesRange(qint64 first, qint64 end) const
    {
        return m_handle->cachedLinesRange(toUnsigned(first), toUnsigned(end));
    }

    qint64 lineLength(qint64 line) const { return toSigned(m_handle->lineLength(toUnsigned(line))); }
    qint64 charToUtf16(qint64 offset) const { return toSigned(m_handle->charToUtf16(toUnsigned(offset))); }
    qint64 utf16ToChar(qint64 position) const { return toSigned(m_handle->utf16ToChar(toUnsigned(position))); }

    const std::shared_ptr<RopeBridge> &handle() const { return m_handle; }

    // Unsigned core results above the signed range saturate.
    static qint64 toSigned(quint64 v) { return qint64(std::min<quint64>(v, quint64(std::numeric_limits<qint64>::max()))); }
    static quint64 toUnsigned(qint64 v) { return v < 0 ? 0 : quint64(v); }

private:
    std::shared_ptr<RopeBridge> m_handle;
};

} // namespace orvane
