/*
 * Turns what is typed in the field into a list of matching commands and hands the one picked to a
 * callback. The results, the row widgets and the selected index belong together: each edit fetches
 * new results, puts the index back to 0 and rebuilds the rows, while the arrow keys move only the
 * index. The field's key presses go through this widget's event filter first, so Up, Down, Return
 * and Escape steer the list and other keys edit the text. The card neither closes itself nor runs
 * a command; both go out through the two operations given at construction.
 */
#include "app/ide/workbench/ide_command_palette_widget.h"

#include "app/core/after_frame.h"
#include "app/ide/workbench/ide_command_registry.h"
#include "app/ide/workbench/ide_floating_list_scroll.h"
#include "app/ide/workbench/ide_workbench_command_bootstrap.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/ide_rounded_divider.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/theme_values.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

QLabel *paletteTextLabel(const QString &text, double size, QRgb color, QWidget *parent, int weight = 400)
{
    // Titles of extension commands come from their manifests: plain text.
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(orvaneFont(size, weight));
    // Mouse events pass through the text to the row beneath, so a click on a title reaches the
    // row's own press and release handlers.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, rgba(color));
    label->setPalette(pal);
    return label;
}

// One command: title (and subtitle) on the left, category on the right.
class PaletteCommandRow : public QWidget {
public:
    PaletteCommandRow(const IdeCommandDefinition &command, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("commandPaletteRow"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = paletteTextLabel(command.title, 13.5, OrvaneColors::text, this, 500);
        title->setObjectName(QStringLiteral("commandPaletteTitle"));
        texts->addWidget(title);
        // A command without a description gets no subtitle label at all, so its row holds just the
        // title line.
        if (command.description) {
            auto *subtitle = paletteTextLabel(*command.description, 11.5, OrvaneColors::mutedText, this);
            subtitle->setObjectName(QStringLiteral("commandPaletteSubtitle"));
            texts->addWidget(subtitle);
        }
        // The stretch of 1 gives the texts all spare width, which pushes the category to the right
        // edge.
        row->addLayout(texts, 1);
        auto *category = paletteTextLabel(command.category, 11.5, OrvaneColors::faintText, this);
        category->setObjectName(QStringLiteral("commandPaletteCategory"));
        row->addWidget(category);
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An unselected row paints nothing of its own, so the card's surface shows through.
        if (!m_selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlphaColor(OrvaneColors::accent, 0.18));
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
    }
    // Accepting the press keeps it from going on to the parent widgets, and the matching release
    // then comes to this row.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must still be inside the row, so pressing, dragging off and letting go
        // cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    bool m_selected = false;
};

} // namespace

// Builds the card from top to bottom and fills it with the whole registry, since no query has been
// typed yet.
IdeCommandPaletteWidget::IdeCommandPaletteWidget(CloseOperation close, ExecuteOperation execute, QWidget *parent)
    : QWidget(parent), m_close(std::move(close)), m_execute(std::move(execute))
{
    setObjectName(QStringLiteral("commandPalette"));
    setFixedWidth(cardWidth);
    // Must come before the registry is read just below, or commands registered by this call would
    // be absent from the first list.
    IdeWorkbenchCommandBootstrap::ensureRegistered();
    m_results = IdeCommandRegistry::instance().commands();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(14, 4, 14, 8);
    fieldRow->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("terminal"), 18, rgba(OrvaneColors::mutedText), 2.0));
    fieldRow->addWidget(icon);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Type a command…"));
    m_field->setFrame(false);
    m_field->setFont(orvaneFont(14));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: #F2F2F2; }"));
    // Lets eventFilter see the field's keys before the line edit handles them.
    m_field->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so setting the text from code
    // leaves the results as they were.
    connect(m_field, &QLineEdit::textEdited, this, &IdeCommandPaletteWidget::onQueryEdited);
    fieldRow->addWidget(m_field, 1);
    column->addLayout(fieldRow);
    column->addWidget(new IdeRoundedDivider(rgba(OrvaneColors::hairline), 1.0, 0.0, this));

    const IdeFloatingListScroll::Parts list = IdeFloatingListScroll::create(this, 4, 0);
    m_scroll = list.scroll;
    m_list = list.list;
    m_listLayout = list.layout;
    column->addWidget(m_scroll, 1);
    // Shares the space under the divider with the scroll area; rebuildRows shows one of the two
    // and hides the other.
    m_empty = paletteTextLabel(QStringLiteral("No matching commands"), 13, OrvaneColors::mutedText, this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(60);
    column->addWidget(m_empty);
    rebuildRows();

    // The focus request is put off through afterFrame, and the QPointer covers a field that has
    // been destroyed by the time it runs.
    QPointer<QLineEdit> field(m_field);
    afterFrame(this, [field] {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    });
}

void IdeCommandPaletteWidget::onQueryEdited(const QString &text)
{
    m_results = IdeCommandRegistry::instance().filter(text);
    // The old index may lie past the end of the new list, and the first row is the best match for
    // the new query.
    m_selectedIndex = 0;
    rebuildRows();
}

// Makes m_rows mirror m_results one to one. Whatever replaces m_results has to call this before
// rows can be clicked or selected again.
void IdeCommandPaletteWidget::rebuildRows()
{
    // The old rows live until the event loop deletes them, so they are dropped from m_rows right
    // away and no later selection change touches them.
    for (QWidget *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    // takeAt hands over the layout item, which must be deleted here; that frees the item, not the
    // row widget in it. The loop also removes the trailing stretch of the previous build.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    for (int i = 0; i < m_results.size(); ++i) {
        // The row remembers its position, not its command, so a click runs whatever m_results
        // holds at that index.
        auto *row = new PaletteCommandRow(m_results[i], [this, i] { runAt(i); }, m_list);
        m_rows.append(row);
        m_listLayout->addWidget(row);
    }
    // Takes the leftover height, so that a short list stays packed at the top instead of spreading
    // out.
    m_listLayout->addStretch(1);
    m_scroll->setVisible(!m_results.isEmpty());
    m_empty->setVisible(m_results.isEmpty());
    refreshSelection();
}

void IdeCommandPaletteWidget::refreshSelection()
{
    // The cast holds because rebuildRows is the one place that fills m_rows, and it adds nothing
    // but PaletteCommandRow.
    for (int i = 0; i < m_rows.size(); ++i)
        static_cast<PaletteCommandRow *>(m_rows[i])->setSelected(i == m_selectedIndex);
    // Scrolls just far enough to show the selected row with 4 pixels to spare above or below. The
    // bounds check covers an empty list, where index 0 has no row.
    if (m_selectedIndex >= 0 && m_selectedIndex < m_rows.size())
        m_scroll->ensureWidgetVisible(m_rows[m_selectedIndex], 0, 4);
}

// Returns true for a key the palette uses up. The arrows and Return count as used even when there
// are no results, so they do not fall through to the line edit.
bool IdeCommandPaletteWidget::handleKey(QKeyEvent *event)
{
    const int count = int(m_results.size());
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_close)
            m_close();
        return true;
    case Qt::Key_Down:
        if (count > 0) {
            // Wraps at the end: with 3 results, index 2 gives (2 + 1) % 3 = 0.
            m_selectedIndex = (m_selectedIndex + 1) % count;
            refreshSelection();
        }
        return true;
    case Qt::Key_Up:
        if (count > 0) {
            // Adding count keeps the left side from going negative, as % in C++ keeps the sign:
            // with 3 results, index 0 gives (0 - 1 + 3) % 3 = 2, where -1 % 3 would be -1.
            m_selectedIndex = (m_selectedIndex - 1 + count) % count;
            refreshSelection();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (count > 0)
            runAt(m_selectedIndex);
        return true;
    default:
        return false;
    }
}

void IdeCommandPaletteWidget::runAt(int index)
{
    // Shared by clicks and Return; an index outside the results or an empty execute operation
    // makes it do nothing.
    if (index < 0 || index >= m_results.size() || !m_execute)
        return;
    // A copy: running closes the palette, which discards this card.
    const IdeCommandDefinition command = m_results[index];
    m_execute(command);
}

bool IdeCommandPaletteWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event here, so the line edit does not see a key that handleKey has
    // used.
    if (watched == m_field && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Clicks on the card stay on it, so the scrim does not close the palette.
void IdeCommandPaletteWidget::mousePressEvent(QMouseEvent *event) { event->accept(); }

void IdeCommandPaletteWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOrvaneRoundedBox(painter, QRectF(rect()), 12, rgba(OrvaneColors::raisedSurface), rgba(OrvaneColors::hairline),
                          1.0);
}

} // namespace orvane
