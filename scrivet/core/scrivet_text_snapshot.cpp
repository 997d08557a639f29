/*
 * Rebuilds a document's text from a rope tree plus at most one buffered replacement that the tree
 * does not contain yet.
 */
#include "scrivet/core/scrivet_text_snapshot.h"

#include "scrivet/native/rope_bridge.h"

namespace orvane {

ScrivetTextSnapshot::ScrivetTextSnapshot(RopeTree tree, std::optional<Buffered> buffered, qint64 revision,
                                         QString madeText)
    : m_tree(std::move(tree)), m_buffered(std::move(buffered)), m_revision(revision), m_madeText(std::move(madeText))
{
    // A 10-unit tree whose range 2 to 5 is buffered as one unit gives 10 + 1 - 3 = 8.
    m_utf16Length = m_tree.lenUtf16();
    if (m_buffered)
        m_utf16Length += m_buffered->text.size() - (m_buffered->utf16End - m_buffered->utf16Start);
}

QString ScrivetTextSnapshot::text() const
{
    // Ready text already includes the buffered edit, so it must not be applied again.
    if (!m_madeText.isNull())
        return m_madeText;
    QString whole = RopeBridge(m_tree).getText();
    if (m_buffered)
        whole.replace(m_buffered->utf16Start, m_buffered->utf16End - m_buffered->utf16Start, m_buffered->text);
    if (whole.isNull())
        whole = QLatin1String("");
    return whole;
}

} // namespace orvane
