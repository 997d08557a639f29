/*
 * Lays out one release as a header, a card with the newest note and, for those who may delete, a
 * row for each earlier note. The constructor relies on the entries being sorted newest first, as
 * ControllerRoadmap::changelogEntriesByVersion delivers them. Deletion is not done here: a click
 * calls the caller's action with a copy of the note, and the caller's deletingId decides which
 * button is replaced by a busy mark.
 */
#include "app/roadmap/changelog_version_group_widget.h"

#include "app/core/locale_date_format.h"
#include "app/roadmap/changelog_entry_preview_helper.h"
#include "app/roadmap/changelog_markdown_view.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *changelogLabel(const QString &text, double pixels, int weight, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Titles and author names are stored text. QLabel would otherwise guess the format and render
    // anything that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(orvaneFont(pixels, weight));
    // HexArgb writes the alpha into the colour as well, so translucent theme colours stay
    // translucent.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(color).name(QColor::HexArgb)));
    return label;
}

// A bin button, or the busy mark while its note is being deleted.
QWidget *changelogDeleteControl(const QString &tooltip, bool busy, std::function<void()> onDelete, QWidget *parent)
{
    // While busy there is no button at all, so the same note cannot be deleted a second time from
    // here.
    if (busy)
        return new OrvaneBusyMark(16, parent);
    auto *button = new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle(), parent);
    button->setIconName(QStringLiteral("delete_outline"));
    button->setToolTip(tooltip);
    // The button shows only an icon, so the tooltip text also serves as its name for screen
    // readers.
    button->setAccessibleName(tooltip);
    // With the parent as context, the connection ends when the parent is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, parent, std::move(onDelete));
    return button;
}

} // namespace

// A version of only spaces counts as none, so both give "Unversioned".
QString ChangelogVersionGroupWidget::versionLabel(const std::optional<QString> &version)
{
    const QString trimmed = version.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Unversioned") : trimmed;
}

// Gives for example "Earlier note · 3:05 PM · Member" in an English locale. A blank author drops
// the last part together with its separator.
QString ChangelogVersionGroupWidget::earlierNoteLine(const ChangelogEntryModel &entry)
{
    QString line = QStringLiteral("Earlier note · ") + LocaleDateFormat::format("jm", entry.publishedAt);
    const QString author = entry.authorDisplayName.trimmed();
    if (!author.isEmpty())
        line += QStringLiteral(" · ") + author;
    return line;
}

ChangelogVersionGroupWidget::ChangelogVersionGroupWidget(std::optional<QString> version,
                                                         QList<ChangelogEntryModel> entries, bool canDelete,
                                                         std::optional<QString> deletingId, DeleteAction onDelete,
                                                         QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A group without notes stays an empty widget; the code below needs a first entry.
    if (entries.isEmpty())
        return;
    // A copy, because the delete callback captures it and runs long after the constructor's
    // arguments are gone.
    const ChangelogEntryModel newest = entries.first();
    const QString label = versionLabel(version);
    const QString date = LocaleDateFormat::format("yMMMMd", newest.publishedAt);
    // Title "Faster sync" with version 1.4.0 gives "Faster sync" above "1.4.0 · date". Title
    // "Release 1.4.0" gives "1.4.0" above the date alone, so the version appears once in either
    // case.
    const bool titleShown = !ChangelogEntryPreviewHelper::titleRepeatsVersion(newest.title, version);
    // Tested apart from the label, which reads "Unversioned" when there is none; that word is kept
    // out of the date line.
    const bool hasVersion = !version.value_or(QString()).trimmed().isEmpty();

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(changelogLabel(titleShown ? newest.title : label, 14, 700, OrvaneColors::text, this));
    titles->addWidget(changelogLabel(titleShown && hasVersion ? label + QStringLiteral(" · ") + date : date, 13, 400,
                                     OrvaneColors::mutedText, this));
    header->addLayout(titles, 1);
    // An unset deletingId equals no uid, so the button appears whenever no deletion is running.
    if (canDelete)
        header->addWidget(changelogDeleteControl(QStringLiteral("Delete this release note"), deletingId == newest.uid,
                                                 [onDelete, newest] { onDelete(newest); }, this));
    column->addLayout(header);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("ChangelogReleaseCard"));
    // The selector by object name keeps background and border on the card; a rule without one
    // would also apply to the labels and views inside it.
    card->setStyleSheet(QStringLiteral("#ChangelogReleaseCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(rgba(OrvaneColors::raisedSurface).name(QColor::HexArgb),
                                 rgba(OrvaneColors::hairline).name(QColor::HexArgb)));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 14, 16, 14);
    const QString body = newest.body.trimmed();
    if (body.isEmpty())
        cardColumn->addWidget(changelogLabel(QStringLiteral("No notes for this release."), 14, 400,
                                             OrvaneColors::mutedText, card));
    else
        cardColumn->addWidget(new ChangelogMarkdownView(body, card));
    // Earlier notes are listed only so that they can be deleted. Other readers see the newest note
    // alone, even when the release has several.
    if (canDelete && entries.size() > 1) {
        auto *divider = new QFrame(card);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::hairline).name(QColor::HexArgb)));
        cardColumn->addWidget(divider);
        // Starts at 1 because entry 0 is the note shown in the card above.
        for (qsizetype i = 1; i < entries.size(); ++i) {
            const ChangelogEntryModel earlier = entries.at(i);
            auto *row = new QHBoxLayout;
            QLabel *line = changelogLabel(earlierNoteLine(earlier), 13, 400, OrvaneColors::mutedText, card);
            // The uid as object name lets a row's line be found by its note.
            line->setObjectName(earlier.uid);
            row->addWidget(line, 1);
            row->addWidget(changelogDeleteControl(QStringLiteral("Delete earlier note"), deletingId == earlier.uid,
                                                  [onDelete, earlier] { onDelete(earlier); }, card));
            cardColumn->addLayout(row);
        }
    }
    column->addWidget(card);
}

} // namespace orvane
