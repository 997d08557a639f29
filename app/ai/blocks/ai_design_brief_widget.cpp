/*
 * Builds a design brief as a column of rows, a muted bulleted key beside its value. All of it
 * happens once in the constructor, in the order the brief hands its entries over.
 */
#include "app/ai/blocks/ai_design_brief_widget.h"

#include "app/ai/blocks/ai_block_chrome.h"

#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
AiDesignBriefWidget::AiDesignBriefWidget(const AiDesignBrief &brief, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AiDesignBriefWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    const QList<AiDesignBriefEntry> entries = brief.orderedEntries();
    // An empty brief pins the height to 0 and returns before the closing 10 px gap, so it takes up
    // no room.
    if (entries.isEmpty()) {
        setFixedHeight(0);
        return;
    }
    for (const AiDesignBriefEntry &entry : entries) {
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("brief-") + entry.key);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        QLabel *key = AiBlockChrome::plainLabel(QStringLiteral("\u2022 ") + entry.key + QStringLiteral(": "),
                                                OrvaneColors::mutedText, line, QFont::Medium, 0, false);
        key->setObjectName(QStringLiteral("key"));
        QLabel *value = AiBlockChrome::plainLabel(entry.value, OrvaneColors::text, line, QFont::Normal);
        value->setObjectName(QStringLiteral("value"));
        value->setWordWrap(true);
        // Top alignment keeps the key level with the value's first line when the value wraps; the
        // value's stretch of 1 gives it the remaining width.
        row->addWidget(key, 0, Qt::AlignTop);
        row->addWidget(value, 1);
        column->addWidget(line);
    }
    column->addSpacing(10);
}

} // namespace orvane
