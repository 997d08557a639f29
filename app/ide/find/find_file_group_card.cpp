/*
 * Draws the hits of one file as a rounded card: a header with icon, name, folder and count, then
 * one row per hit. Hits are known by their flat index, the position in the whole result list, so
 * the signals of the rows pass through unchanged and a click on the header reports the index of
 * the first entry. The owner pushes the selection in through the constructor and later through
 * setSelectedIndex; the card reports hovering but does not change its own selection.
 */
#include "app/ide/find/find_file_group_card.h"

#include "app/ide/find/find_match_row.h"
#include "app/ui/ide_file_icon.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The header opens the file's first hit on a click.
class FindGroupHeaderBox : public QWidget {
public:
    std::function<void()> onClick;

protected:
    // Accepting the press makes this widget the mouse grabber, so the release arrives here, and
    // keeps the press from going on to the parent.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press dragged off the header and released outside opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

} // namespace

std::optional<QString> FindFileGroupCard::parentLabel(const QString &path)
{
    // Empty parts are dropped, so "/a.dart" counts as one segment and has no folder. "lib/a.dart"
    // gives "lib", and "lib/src/a.dart" gives "lib/src".
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return std::nullopt;
    if (segments.size() == 2)
        return segments.first();
    return segments.mid(0, segments.size() - 1).join(QLatin1Char('/'));
}

QString FindFileGroupCard::countLabel(int count)
{
    return count == 1 ? QStringLiteral("1 match") : QString::number(count) + QStringLiteral(" matches");
}

FindFileGroupCard::FindFileGroupCard(const FindFileGroup &group, std::optional<int> selectedIndex,
                                     const QColor &selectionColor, QWidget *parent)
    : QWidget(parent), m_group(group)
{
    setObjectName(QStringLiteral("findFileGroupCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);

    // Created without a parent; adding it to the column below makes the card its parent.
    auto *header = new FindGroupHeaderBox;
    header->setCursor(Qt::PointingHandCursor);
    header->onClick = [this] {
        // Reads the card's own copy of the group, since the constructor's reference may be gone by
        // the time of a click.
        if (!m_group.entries.isEmpty())
            Q_EMIT openRequested(m_group.entries.first().flatIndex);
    };
    m_header = header;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(2, 2, 2, 4);
    headerRow->setSpacing(6);
    // The last segment: "lib/src/a.dart" gives "a.dart", and a path without a slash is its own
    // name.
    const QString fileName = group.path.section(QLatin1Char('/'), -1);
    headerRow->addWidget(new IdeFileIcon(fileName, false, 15.0, header));
    // Name and folder on one line; both come from the project, so plain
    // text, with the folder in smaller grey type.
    m_name = new QLabel(header);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(orvaneFont(13, 700));
    m_name->setText(fileName);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::WindowText, rgba(OrvaneColors::text));
    m_name->setPalette(namePalette);
    headerRow->addWidget(m_name);
    if (const std::optional<QString> folder = parentLabel(group.path)) {
        auto *folderLabel = new QLabel(QStringLiteral("  ") + *folder, header);
        folderLabel->setObjectName(QStringLiteral("findGroupFolder"));
        folderLabel->setTextFormat(Qt::PlainText);
        folderLabel->setFont(orvaneFont(11.5));
        QPalette grey = folderLabel->palette();
        grey.setColor(QPalette::WindowText, rgba(OrvaneColors::faintText));
        folderLabel->setPalette(grey);
        folderLabel->setMinimumWidth(0);
        // With its size hint ignored, a long folder path cannot widen the card; the label takes
        // what space the name and count leave.
        folderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        headerRow->addWidget(folderLabel, 1);
    } else {
        headerRow->addStretch(1);
    }
    m_count = new QLabel(countLabel(int(group.entries.size())), header);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(orvaneFont(11.5));
    QPalette countPalette = m_count->palette();
    countPalette.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
    m_count->setPalette(countPalette);
    headerRow->addWidget(m_count);
    column->addWidget(header);

    for (const FindFileGroup::Entry &entry : group.entries) {
        // An empty selection compares unequal to every index, so no row starts out selected then.
        auto *row = new FindMatchRow(entry.flatIndex, entry.match, selectedIndex == entry.flatIndex, selectionColor,
                                     this);
        connect(row, &FindMatchRow::hoverSelected, this, &FindFileGroupCard::hoverSelected);
        connect(row, &FindMatchRow::openRequested, this, &FindFileGroupCard::openRequested);
        m_rows.append(row);
        column->addWidget(row);
    }
}

void FindFileGroupCard::setSelectedIndex(std::optional<int> selectedIndex)
{
    // Runs over all rows, so the row selected before is cleared in the same pass that marks the
    // new one.
    for (FindMatchRow *row : std::as_const(m_rows))
        row->setSelected(selectedIndex == row->flatIndex());
}

void FindFileGroupCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOrvaneRoundedBox(painter, QRectF(rect()), 8, QColor(255, 255, 255, 6), rgba(OrvaneColors::hairline), 1.0);
}

} // namespace orvane
