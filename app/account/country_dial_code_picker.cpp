/*
 * Draws a field showing one country and runs a drop-down list for picking another by mouse or by
 * typing. The picker holds the filtered rows, the highlighted index and the search text; the popup
 * only reads them and keeps its own scroll offset, so a change to them while the list is open has
 * to be followed by the popup's refresh(). Focus stays on the field, whose key handler feeds
 * search(), and clicks and keys both end in choose(), which emits chosen().
 */
#include "app/account/country_dial_code_picker.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_values.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QWheelEvent>

#include <algorithm>

namespace orvane {

namespace {

// Walks up the parent chain, so the root itself and widgets nested in it count as inside. An
// object that is not a widget casts to null and gives false.
bool isInside(const QObject *object, const QWidget *root)
{
    for (auto *w = qobject_cast<const QWidget *>(object); w; w = w->parentWidget()) {
        if (w == root)
            return true;
    }
    return false;
}

} // namespace

// --- CountryFlag -------------------------------------------------------------

CountryFlag::CountryFlag(const QString &isoCode, double size, QWidget *parent)
    : QWidget(parent), m_isoCode(isoCode), m_size(size)
{
    setFixedSize(int(std::ceil(size * 1.3)), int(std::ceil(size * 1.3)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The painter is saved and restored because callers go on drawing with it, and the emoji font must
// not leak into their text. The pixel size is held at 1 or more, as QFont rejects zero and below.
void CountryFlag::paintFlag(QPainter &painter, const QRectF &box, const QString &isoCode, double size)
{
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI Emoji"), QStringLiteral("Apple Color Emoji"),
                      QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(std::max(1, int(std::lround(size))));
    painter.save();
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, CountryDialCodes::flagEmoji(isoCode));
    painter.restore();
}

void CountryFlag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFlag(painter, QRectF(rect()), m_isoCode, m_size);
}

// --- CountryDialCodePicker ---------------------------------------------------

CountryDialCodePicker::CountryDialCodePicker(CountryPickerDisplayMode mode, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_filtered(CountryDialCodes::all())
{
    setObjectName(QStringLiteral("CountryDialCodePicker"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    updateDisplayText();
}

// The popup is a child of the window, not of the picker, so without this delete it could outlive
// the picker it points to. m_popup is a QPointer and reads null if the window has already
// destroyed the popup, which makes the delete harmless.
CountryDialCodePicker::~CountryDialCodePicker()
{
    qApp->removeEventFilter(this);
    delete m_popup;
}

CountryDialCode CountryDialCodePicker::selectedCountry() const
{
    if (auto country = CountryDialCodes::byIso(m_selectedIso))
        return *country;
    if (auto us = CountryDialCodes::byIso(QStringLiteral("US")))
        return *us;
    return CountryDialCodes::all().first();
}

void CountryDialCodePicker::setSelectedIsoCode(const QString &isoCode)
{
    m_selectedIso = isoCode;
    updateDisplayText();
}

void CountryDialCodePicker::setDisplayMode(CountryPickerDisplayMode mode)
{
    m_mode = mode;
    updateDisplayText();
}

void CountryDialCodePicker::setLabelText(const QString &label)
{
    m_label = label;
    updateGeometry();
    update();
}

void CountryDialCodePicker::setFixedFieldWidth(std::optional<int> width)
{
    if (width) {
        setFixedWidth(*width);
        return;
    }
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
}

void CountryDialCodePicker::updateDisplayText()
{
    const CountryDialCode country = selectedCountry();
    m_displayText = m_mode == CountryPickerDisplayMode::countryName ? country.name : country.dialCode;
    update();
}

QSize CountryDialCodePicker::sizeHint() const
{
    // The 18 pixels must match the strip that paintEvent() leaves above the box for the label;
    // with a label the hint is 46 + 18 = 64 pixels high.
    const int labelHeight = m_label.isEmpty() ? 0 : 18;
    return {200, 46 + labelHeight};
}

void CountryDialCodePicker::open()
{
    if (!isEnabled() || m_open)
        return;
    // placePopup() takes its height from m_filtered, so the full list has to be restored first.
    resetSearch();
    if (!m_popup)
        m_popup = new CountryDialCodePopup(this, window());
    placePopup();
    m_popup->show();
    m_popup->raise();
    m_open = true;
    qApp->installEventFilter(this);
    setFocus(Qt::OtherFocusReason);
    update();
}

void CountryDialCodePicker::close()
{
    if (!m_open)
        return;
    if (m_popup)
        m_popup->hide();
    m_open = false;
    qApp->removeEventFilter(this);
    resetSearch();
    update();
}

// Restores the full list and highlights the selected country, or row 0 if no row matches. When
// choose() closes the list it has already emitted chosen(), so a selection set by a directly
// connected slot is the one highlighted here.
void CountryDialCodePicker::resetSearch()
{
    m_searchBuffer.clear();
    m_filtered = CountryDialCodes::all();
    m_highlighted = 0;
    for (int i = 0; i < m_filtered.size(); ++i) {
        if (m_filtered[i].isoCode == m_selectedIso) {
            m_highlighted = i;
            break;
        }
    }
    if (m_popup)
        m_popup->refresh();
}

void CountryDialCodePicker::search()
{
    m_filtered = CountryDialCodes::filterCountries(m_searchBuffer);
    m_highlighted = 0;
    if (m_popup)
        m_popup->refresh();
    // A single remaining match is reported at once, but the list stays open so that typing can go
    // on. "ja" still leaves Azerbaijan, Jamaica and Japan; "jap" leaves only Japan and emits JP.
    if (m_filtered.size() == 1)
        choose(0, false);
}

// The index refers to m_filtered, not to the full table, and one out of range is ignored without a
// signal. The code is copied before emitting because a slot may cause m_filtered to be rebuilt.
void CountryDialCodePicker::choose(int index, bool closeAfter)
{
    if (index < 0 || index >= m_filtered.size())
        return;
    const QString iso = m_filtered[index].isoCode.toUpper();
    Q_EMIT chosen(iso);
    if (closeAfter) {
        close();
        return;
    }
    m_highlighted = index;
    if (m_popup)
        m_popup->refresh();
}

void CountryDialCodePicker::chooseRow(int index) { choose(index, true); }

void CountryDialCodePicker::placePopup()
{
    if (!m_popup)
        return;
    const QPoint corner = mapTo(window(), QPoint(0, height() + 2));
    const int rows = std::max<int>(1, int(m_filtered.size()));
    // Each row takes 32 pixels, plus 4 of padding at the top and the bottom: 3 rows give 104, and
    // from 9 rows on (296) the cap of 280 applies. An empty list still gets the height of one row
    // for its message.
    const int height = std::min(CountryDialCodePopup::maxHeight, rows * CountryDialCodePopup::rowHeight + 8);
    m_popup->setGeometry(corner.x(), corner.y(), CountryDialCodePopup::popupWidth, height);
}

void CountryDialCodePicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_open)
        open();
    event->accept();
}

void CountryDialCodePicker::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Down;
    // The keypad flag is masked out because the keypad's Enter key carries it; with Shift, Ctrl or
    // another modifier held, the key does not open the list.
    if (!m_open && hasFocus() && opens && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        open();
        return;
    }
    // Auto-repeat is refused while the list is open, so holding down the key that opened it
    // neither chooses a row nor runs the highlight through the list.
    if (!m_open || !hasFocus() || event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    static const QRegularExpression searchable(QStringLiteral("^[a-zA-Z\\d+ ]$"));
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_filtered.isEmpty())
            choose(std::clamp<int>(m_highlighted, 0, int(m_filtered.size()) - 1), true);
        return;
    case Qt::Key_Down:
        if (!m_filtered.isEmpty()) {
            m_highlighted = (m_highlighted + 1) % int(m_filtered.size());
            m_popup->refresh();
        }
        return;
    case Qt::Key_Up:
        if (!m_filtered.isEmpty()) {
            // The size is added before the modulo because % can give a negative result in C++:
            // from row 0 of 5, (0 - 1 + 5) % 5 is 4, the last row.
            m_highlighted = (m_highlighted - 1 + int(m_filtered.size())) % int(m_filtered.size());
            m_popup->refresh();
        }
        return;
    case Qt::Key_Backspace:
        if (!m_searchBuffer.isEmpty()) {
            m_searchBuffer.chop(1);
            search();
        }
        return;
    default:
        break;
    }
    if (searchable.match(event->text()).hasMatch()) {
        m_searchBuffer += event->text();
        search();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CountryDialCodePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (m_open && event->type() == QEvent::MouseButtonPress && !isInside(watched, this)
        && !isInside(watched, m_popup)) {
        close();
    }
    return QWidget::eventFilter(watched, event);
}

void CountryDialCodePicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!m_label.isEmpty()) {
        painter.setPen(rgba(OrvaneColors::mutedText));
        painter.setFont(orvaneFont(12));
        painter.drawText(QRectF(0, 0, width(), 16), Qt::AlignLeft | Qt::AlignVCenter, m_label);
        box.setTop(box.top() + 18);
    }
    const QColor border = hasFocus() || m_open ? rgba(OrvaneColors::accent) : rgba(OrvaneColors::hairline);
    painter.setPen(QPen(border, 1));
    painter.setBrush(withAlphaColor(OrvaneColors::raisedSurface, isEnabled() ? 1.0 : 0.5));
    painter.drawRoundedRect(box, 8, 8);
    if (!m_open)
        OrvaneFocusRing::paintIfShown(this, painter, box, 8);
    CountryFlag::paintFlag(painter, QRectF(box.left() + 14, box.top(), 22, box.height()), selectedCountry().isoCode, 18);
    painter.setPen(isEnabled() ? rgba(OrvaneColors::text) : rgba(OrvaneColors::faintText));
    painter.setFont(orvaneFont(14));
    // The text starts 8 pixels after the flag (14 + 22 + 8) and stops 2 short of the arrow, which
    // takes 18 plus a margin of 10.
    const QRectF textBox(box.left() + 44, box.top(), box.width() - 44 - 30, box.height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_displayText, Qt::ElideRight, int(textBox.width())));
    OrvaneIcons::paint(painter, QRectF(box.right() - 10 - 18, box.top(), 18, box.height()),
                       m_open ? QStringLiteral("arrow_drop_up") : QStringLiteral("arrow_drop_down"), 18,
                       rgba(OrvaneColors::mutedText));
}

// --- CountryDialCodePopup ----------------------------------------------------

CountryDialCodePopup::CountryDialCodePopup(CountryDialCodePicker *picker, QWidget *parent)
    : QWidget(parent), m_picker(picker)
{
    setObjectName(QStringLiteral("CountryDialCodePopup"));
    hide();
}

// Reads the rows and the highlight from the picker, so both must be set before the call. The old
// offset is limited first because a shorter result list may not reach that far: 20 rows need 648
// pixels, so at a height of 280 the offset can be at most 368.
void CountryDialCodePopup::refresh()
{
    const int rows = int(m_picker->filtered().size());
    const int height = std::min(maxHeight, std::max(1, rows) * rowHeight + 8);
    resize(popupWidth, height);
    m_scroll = std::clamp(m_scroll, 0, std::max(0, rows * rowHeight + 8 - height));
    // Keep the highlighted row in view when it moves out of sight.
    const int top = m_picker->highlightedIndex() * rowHeight;
    // Scrolls just far enough: a row above the view goes to its top, a row below to its bottom.
    // With a height of 280 and offset 0, row 9 runs from 288 to 320, past the limit of 272, so the
    // offset becomes 320 - 280 + 8 = 48.
    if (top < m_scroll)
        m_scroll = top;
    else if (top + rowHeight > m_scroll + height - 8)
        m_scroll = top + rowHeight - height + 8;
    update();
}

// Reverses the row position used in paintEvent(): at offset 48, y = 250 gives (250 - 4 + 48) / 32
// = 9. Points below the last row give -1.
int CountryDialCodePopup::rowAt(const QPoint &pos) const
{
    const int row = (pos.y() - 4 + m_scroll) / rowHeight;
    return row >= 0 && row < m_picker->filtered().size() ? row : -1;
}

void CountryDialCodePopup::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        m_picker->chooseRow(row);
    event->accept();
}

void CountryDialCodePopup::wheelEvent(QWheelEvent *event)
{
    const int rows = int(m_picker->filtered().size());
    // A usual wheel notch is 120 units and moves the list 60 pixels, a little under two rows. The
    // highlight does not follow, so the next refresh() may scroll back to it.
    m_scroll = std::clamp(m_scroll - event->angleDelta().y() / 2, 0, std::max(0, rows * rowHeight + 8 - height()));
    update();
    event->accept();
}

void CountryDialCodePopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(rgba(OrvaneColors::raisedSurface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QList<CountryDialCode> &rows = m_picker->filtered();
    if (rows.isEmpty()) {
        painter.setPen(rgba(OrvaneColors::mutedText));
        painter.setFont(orvaneFont(13));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No matches"));
        return;
    }
    painter.setClipRect(rect().adjusted(1, 4, -1, -4));
    const int first = std::max(0, (m_scroll - 4) / rowHeight);
    for (int i = first; i < rows.size(); ++i) {
        const QRectF row(4, 4 + i * rowHeight - m_scroll, width() - 8, rowHeight);
        if (row.top() > height())
            break;
        const bool highlighted = i == m_picker->highlightedIndex();
        if (highlighted) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlphaColor(OrvaneColors::accent, 0.14));
            painter.drawRoundedRect(row, 8, 8);
        }
        CountryFlag::paintFlag(painter, QRectF(row.left() + 6, row.top(), 22, row.height()), rows[i].isoCode, 16);
        painter.setPen(rgba(OrvaneColors::text));
        painter.setFont(orvaneFont(13, highlighted ? 600 : 500));
        painter.drawText(QRectF(row.left() + 34, row.top(), 52, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         rows[i].dialCode);
        painter.setPen(rgba(OrvaneColors::mutedText));
        painter.setFont(orvaneFont(12, highlighted ? 600 : 400));
        const QRectF name(row.left() + 90, row.top(), row.width() - 96, row.height());
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(rows[i].name, Qt::ElideRight, int(name.width())));
    }
}

} // namespace orvane
