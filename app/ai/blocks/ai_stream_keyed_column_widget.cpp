/*
 * Keeps a vertical column of views in step with a list of entries by reusing the longest unchanged
 * prefix and rebuilding the rest. Each shown entry records how many layout items it added, which
 * lets a refresh cut the layout at the right place.
 */
#include "app/ai/blocks/ai_stream_keyed_column_widget.h"

#include <QVBoxLayout>

namespace orvane {

AiStreamKeyedColumnWidget::AiStreamKeyedColumnWidget(QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

int AiStreamKeyedColumnWidget::refresh(const QList<Entry> &entries, const Maker &maker)
{
    qsizetype kept = 0;
    // With a, b, c shown and a, b, d, e given, two views stay, c goes, and d and e are made.
    while (kept < m_shown.size() && kept < entries.size()) {
        const Entry &was = m_shown.at(kept).entry;
        const Entry &now = entries.at(kept);
        if (was.key != now.key || was.spaceBefore != now.spaceBefore || was.spaceAfter != now.spaceAfter)
            break;
        ++kept;
    }
    if (kept == m_shown.size() && kept == entries.size())
        return 0;
    int keptItems = 0;
    for (qsizetype i = 0; i < kept; ++i)
        keptItems += m_shown.at(i).items;
    // Taking an item out of the layout does not delete its widget, so the views are deleted
    // separately below.
    while (m_layout->count() > keptItems)
        delete m_layout->takeAt(m_layout->count() - 1);
    for (qsizetype i = kept; i < m_shown.size(); ++i)
        delete m_shown.at(i).view;
    m_shown.resize(kept);

    int made = 0;
    for (qsizetype i = kept; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        // An entry without a view is still recorded with its gaps, so positions keep matching the
        // entries next time.
        Shown shown{entry, maker ? maker(int(i), this) : nullptr, 0};
        if (entry.spaceBefore > 0) {
            m_layout->addSpacing(entry.spaceBefore);
            ++shown.items;
        }
        if (shown.view) {
            m_layout->addWidget(shown.view);
            ++shown.items;
            ++made;
        }
        if (entry.spaceAfter > 0) {
            m_layout->addSpacing(entry.spaceAfter);
            ++shown.items;
        }
        m_shown.append(shown);
    }
    return made;
}

} // namespace orvane
