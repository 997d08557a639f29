/*
 * Fills a column with one row per keymap binding, all in the constructor: label above description
 * on the left, shortcut badge on the right. The badge text is what shortcutText cuts from the
 * keymap's display label. The card keeps no pointers to its rows and never refreshes them, so it
 * shows the bindings as they were when it was built.
 */
#include "app/ide/ide_settings_shortcuts_card.h"

#include "app/project/project_view_widgets.h"
#include "app/ui/ide_keymap.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

// Splits at the first separator: "Save — Ctrl+S" gives "Ctrl+S". A label without one is returned
// whole, so the badge still shows something.
QString IdeSettingsShortcutsCard::shortcutText(const QString &displayLabel)
{
    const QString separator = QStringLiteral(" — ");
    const qsizetype at = displayLabel.indexOf(separator);
    return at < 0 ? displayLabel : displayLabel.mid(at + separator.size());
}

IdeSettingsShortcutsCard::IdeSettingsShortcutsCard(QWidget *parent) : IdeSettingsCard(parent)
{
    setObjectName(QStringLiteral("ideSettingsShortcutsCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 6);
    column->setSpacing(0);
    bool first = true;
    for (const IdeKeyBinding &binding : IdeKeymap::bindings()) {
        // The divider goes before each row but the first, so n rows get n - 1 dividers and none at
        // the edges.
        if (!first) {
            auto *divider = new QWidget(this);
            divider->setFixedHeight(1);
            // A plain child widget does not fill its background by default. This makes it paint
            // the Window colour set below; without it the line would not show.
            divider->setAutoFillBackground(true);
            QPalette palette = divider->palette();
            palette.setColor(QPalette::Window, rgba(OrvaneColors::hairline));
            divider->setPalette(palette);
            column->addWidget(divider);
        }
        first = false;
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("ideShortcutRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(projectViewLabel(QString::fromUtf8(binding.label), 13, 500, OrvaneColors::text, row));
        QLabel *description =
            projectViewLabel(QString::fromUtf8(binding.description), 12, 400, OrvaneColors::mutedText, row);
        description->setWordWrap(true);
        texts->addWidget(description);
        // The stretch of 1 hands spare width to the texts, while the badge, added with 0, keeps to
        // its own size.
        line->addLayout(texts, 1);
        QLabel *badge = projectViewLabel(shortcutText(IdeKeymap::displayLabelFor(binding.id)), 12, 500,
                                         OrvaneColors::text, row);
        badge->setObjectName(QStringLiteral("ideShortcutBadge"));
        badge->setContentsMargins(8, 3, 8, 3);
        badge->setStyleSheet(QStringLiteral("QLabel { background: #323848; border-radius: 5px; }"));
        line->addWidget(badge, 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
}

} // namespace orvane
