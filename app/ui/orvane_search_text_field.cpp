/*
 * Shows a search box in one of two forms, an OrvaneTextField in a hover region or a QLineEdit row
 * for the window bar, both working on the same text controller. rebuild asks OrvaneWindowBarStyle
 * which form applies, drops the old widgets and builds new ones; it is reached from the
 * constructor, from a new controller and when the widget is reparented or shown. Text changes lead
 * to that form's refresh method, which shows or hides the clear button. Pointers that belong only
 * to the other form stay null, and methods test them or m_windowBar to tell the forms apart.
 */
#include "app/ui/orvane_search_text_field.h"

#include "app/platform/orvane_window_bar.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_hover_region.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/orvane_toolbar_metrics.h"
#include "app/ui/theme_helper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStackedLayout>

#include <cmath>

namespace orvane {

// The small close button that empties a search field.
class OrvaneSearchFieldClearButton : public QAbstractButton {
public:
    OrvaneSearchFieldClearButton(double iconSize, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_iconSize(iconSize)
    {
        setCursor(Qt::PointingHandCursor);
        // Without a focus policy a click here leaves the keyboard focus in the editor, so typing
        // can go on after clearing.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        OrvaneIcons::paint(p, QRectF(rect()), QStringLiteral("close"), m_iconSize, rgba(OrvaneColors::faintText));
    }

private:
    double m_iconSize;
};

namespace {

// The window-bar hint: one line that ends in an ellipsis when the box is
// too narrow. text() stays the whole hint.
class SearchBarHintLabel : public QLabel {
public:
    explicit SearchBarHintLabel(const QString &text) : QLabel(text) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text(), Qt::ElideRight, width()));
    }
};

constexpr int kSearchFieldHeight = 34;
constexpr int kBarSearchHeight = 28;
constexpr QRgb kSearchTextColor = 0xFFF2F2F2;

TextStyleSpec searchTextStyle()
{
    TextStyleSpec style;
    style.size = 13.0;
    style.lineHeight = 1.0;
    style.color = QColor::fromRgba(kSearchTextColor);
    return style;
}

} // namespace

OrvaneSearchTextField::OrvaneSearchTextField(OrvaneTextController *controller, const QString &hintText,
                                             QWidget *parent)
    : QWidget(parent), m_controller(controller), m_hintText(hintText)
{
    // The layout must exist before rebuild, which adds the content to it.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuild();
}

OrvaneSearchTextField::~OrvaneSearchTextField() = default;

OrvaneSearchTextField &OrvaneSearchTextField::setOnRaisedSurface(bool raised)
{
    m_onRaisedSurface = raised;
    // The window-bar form doesn't use this flag. It is stored all the same, and refreshNormalLook
    // reads it if the normal form is built later.
    if (!m_windowBar)
        refreshNormalLook();
    return *this;
}

OrvaneSearchTextField &OrvaneSearchTextField::setFieldWidth(std::optional<double> width)
{
    m_width = width;
    if (width)
        setFixedWidth(int(std::lround(*width)));
    else {
        // setFixedWidth sets both the minimum and the maximum, so both have to be reset before the
        // width can follow the layout again.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    return *this;
}

OrvaneSearchTextField &OrvaneSearchTextField::setAutofocus(bool autofocus)
{
    m_autofocus = autofocus;
    if (m_field)
        m_field->setAutofocus(autofocus);
    return *this;
}

void OrvaneSearchTextField::setController(OrvaneTextController *controller)
{
    if (controller == m_controller)
        return;
    m_controller = controller;
    // The editor was built around the old controller, and rebuild returns early while m_built is
    // set and the form is unchanged. Clearing the flag forces new widgets; rebuild also cuts the
    // connection to the old controller.
    m_built = false;
    rebuild();
}

QWidget *OrvaneSearchTextField::clearButton() const
{
    // isHidden reads the button's own flag, so the answer is right even before the window is on
    // screen, when isVisible would still be false.
    return m_clear && !m_clear->isHidden() ? m_clear : nullptr;
}

QWidget *OrvaneSearchTextField::editorWidget() const
{
    if (m_windowBar)
        return m_barEditor;
    return m_field ? static_cast<QWidget *>(m_field->editor()) : nullptr;
}

QSize OrvaneSearchTextField::sizeHint() const
{
    const int h = m_windowBar ? kBarSearchHeight : kSearchFieldHeight;
    return QSize(m_width ? int(std::lround(*m_width)) : 240, h);
}

bool OrvaneSearchTextField::event(QEvent *event)
{
    // The variant is chosen again whenever the field is placed or shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        if (OrvaneWindowBarStyle::isActive(this) != m_windowBar)
            rebuild();
    }
    return QWidget::event(event);
}

void OrvaneSearchTextField::rebuild()
{
    const bool windowBar = OrvaneWindowBarStyle::isActive(this);
    if (m_built && windowBar == m_windowBar)
        return;
    // Focus is looked up before the old content is hidden, because hiding a widget takes the focus
    // from it. The new editor gets it back at the end.
    const bool hadFocus = m_content && m_content->isAncestorOf(QApplication::focusWidget());
    if (m_content) {
        // Hiding takes the old content off the screen at once, while deleteLater lets a handler
        // still running in one of its widgets finish first.
        m_content->hide();
        m_content->deleteLater();
    }
    disconnect(m_controllerConnection);
    // These point into the content about to be deleted. The refresh methods treat a null m_field
    // or m_barEditor as a sign that their form isn't built, so none may be left dangling.
    m_content = nullptr;
    m_region = nullptr;
    m_field = nullptr;
    m_clear = nullptr;
    m_barEditor = nullptr;
    m_barHint = nullptr;
    m_barTrailingSpacer = nullptr;
    // The new content hasn't had an enter event yet, so the old hover state doesn't carry over.
    m_hovered = false;
    m_windowBar = windowBar;
    m_built = true;
    if (windowBar)
        buildWindowBar();
    else
        buildNormal();
    layout()->addWidget(m_content);
    setFixedHeight(windowBar ? kBarSearchHeight : kSearchFieldHeight);
    if (hadFocus && editorWidget())
        editorWidget()->setFocus(Qt::OtherFocusReason);
    updateGeometry();
}

// ---- Normal variant --------------------------------------------------------

void OrvaneSearchTextField::buildNormal()
{
    m_field = new OrvaneTextField(m_controller);
    m_field->setTextStyle(searchTextStyle()).setMaxLines(1).setAutofocus(m_autofocus).setTextAlign(Qt::AlignVCenter);
    m_clear = new OrvaneSearchFieldClearButton(16.0);
    // Owned by the field until the decoration places it; a parentless button
    // would leak while no text is typed, or show as a window of its own.
    m_clear->setParent(m_field);
    m_clear->hide();
    connect(m_clear, &QAbstractButton::clicked, this, &OrvaneSearchTextField::handleClear);
    // An edit by the user is passed on as changed and then updates the look. The controller
    // connection below only updates the look, so in this form text set by code doesn't emit
    // changed through it.
    connect(m_field, &OrvaneTextField::changed, this, [this](const QString &text) {
        Q_EMIT changed(text);
        refreshNormalLook();
    });
    connect(m_field, &OrvaneTextField::submitted, this, &OrvaneSearchTextField::submitted);
    if (m_controller) {
        // A text set by code shows or hides the clear button too.
        m_controllerConnection = connect(m_controller, &OrvaneTextController::changed, this,
                                         [this] { refreshNormalLook(); });
    }
    m_region = new OrvaneHoverRegion(m_field, true);
    connect(m_region, &OrvaneHoverRegion::entered, this, [this] { setHovered(true); });
    connect(m_region, &OrvaneHoverRegion::exited, this, [this] { setHovered(false); });
    m_content = m_region;
    refreshNormalLook();
}

void OrvaneSearchTextField::refreshNormalLook()
{
    if (!m_field)
        return;
    const bool hasText = m_controller && !m_controller->text().isEmpty();
    // The button is sized only when it is about to be handed to the decoration; without text the
    // decoration gets a null pointer instead.
    if (hasText) {
        const int height = int(std::lround(OrvaneToolbarMetrics::controlHeightOf(this)));
        m_clear->setMinimumWidth(28);
        m_clear->setFixedHeight(height);
        m_clear->setFixedWidth(28);
    }
    FieldDecoration decoration = ThemeHelper::orvaneSearchFieldDecoration(m_hintText, m_hovered, m_onRaisedSurface,
                                                                          hasText ? m_clear : nullptr);
    m_field->setDecoration(decoration);
    // Visibility is set last because Qt hides a widget when its parent changes, which can happen
    // when the decoration places the button.
    m_clear->setVisible(hasText);
}

// ---- Window-bar variant ----------------------------------------------------

void OrvaneSearchTextField::buildWindowBar()
{
    auto *box = new QWidget;
    box->setAttribute(Qt::WA_Hover);
    // Watching the whole box rather than the editor keeps the hover on while the pointer crosses
    // the icon, the text and the clear button.
    box->installEventFilter(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *magnifier = new QLabel;
    magnifier->setFixedWidth(32);
    magnifier->setAlignment(Qt::AlignCenter);
    magnifier->setPixmap(OrvaneIcons::pixmap(QStringLiteral("search"), 15.0, rgba(OrvaneColors::mutedText),
                                             devicePixelRatioF()));
    magnifier->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(magnifier);

    auto *textArea = new QWidget;
    auto *stack = new QStackedLayout(textArea);
    // StackAll keeps editor and hint visible on top of each other, where the default mode would
    // show just one. The hint is raised above the editor and ignores the mouse, so clicks still
    // reach the editor.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_barEditor = new QLineEdit;
    m_barEditor->setFrame(false);
    m_barEditor->setFont(orvaneFont(13.0));
    m_barEditor->setTextMargins(0, 0, 0, 0);
    m_barEditor->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_barEditor->palette();
    palette.setColor(QPalette::Text, QColor::fromRgba(kSearchTextColor));
    // The base is transparent so that the rounded box drawn by paintEvent shows through the
    // editor.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, QColor::fromRgba(OrvaneColors::selection));
    m_barEditor->setPalette(palette);
    m_barEditor->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_barHint = new SearchBarHintLabel(m_hintText);
    m_barHint->setTextFormat(Qt::PlainText);
    m_barHint->setFont(orvaneFont(13.0));
    QPalette hintPalette = m_barHint->palette();
    hintPalette.setColor(QPalette::WindowText, rgba(OrvaneColors::faintText));
    m_barHint->setPalette(hintPalette);
    m_barHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_barHint->setMinimumWidth(0);
    // Ignoring the width hint stops a long hint from widening the field; the label elides it
    // instead.
    m_barHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stack->addWidget(m_barEditor);
    stack->addWidget(m_barHint);
    m_barHint->raise();
    row->addWidget(textArea, 1);

    m_clear = new OrvaneSearchFieldClearButton(14.0);
    m_clear->setFixedSize(24, kBarSearchHeight);
    connect(m_clear, &QAbstractButton::clicked, this, &OrvaneSearchTextField::handleClear);
    row->addWidget(m_clear);
    // The spacer stands in for the clear button while there is no text. At a width of 240 the text
    // area gets 240 - 32 - 12 = 196 for the hint, and 240 - 32 - 24 = 184 once the button shows.
    m_barTrailingSpacer = new QWidget;
    m_barTrailingSpacer->setFixedWidth(12);
    row->addWidget(m_barTrailingSpacer);

    // textEdited fires for user edits but not for setText, so text copied in from the controller
    // isn't sent back to it. The caret travels with the text, to keep the controller's selection
    // in step with the editor.
    connect(m_barEditor, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_controller)
            return;
        // setValue can run onControllerChangedInBar before it returns; the flag tells that method
        // the text came from this editor.
        m_syncingBar = true;
        const int caret = m_barEditor->cursorPosition();
        m_controller->setValue(TextEditingValue{text, TextSelection::collapsed(caret), TextRange{}});
        m_syncingBar = false;
    });
    connect(m_barEditor, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(m_barEditor->text()); });
    if (m_controller) {
        m_barEditor->setText(m_controller->text());
        m_controllerConnection = connect(m_controller, &OrvaneTextController::changed, this,
                                         &OrvaneSearchTextField::onControllerChangedInBar);
    }
    if (m_autofocus)
        m_barEditor->setFocus(Qt::OtherFocusReason);
    m_content = box;
    refreshWindowBarLook();
}

void OrvaneSearchTextField::onControllerChangedInBar()
{
    if (!m_barEditor || !m_controller)
        return;
    // Writing the user's own edit back is avoided because setText moves the caret to the end and
    // clears the undo history. Text set by code does go into the editor.
    if (!m_syncingBar && m_barEditor->text() != m_controller->text())
        m_barEditor->setText(m_controller->text());
    Q_EMIT changed(m_controller->text());
    refreshWindowBarLook();
}

void OrvaneSearchTextField::refreshWindowBarLook()
{
    if (!m_barEditor)
        return;
    const bool hasText = m_controller && !m_controller->text().isEmpty();
    m_barHint->setVisible(!hasText);
    m_clear->setVisible(hasText);
    m_barTrailingSpacer->setVisible(!hasText);
    update();
}

bool OrvaneSearchTextField::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base result is returned below, so the box still handles it.
    if (m_windowBar && watched == m_content) {
        if (event->type() == QEvent::Enter)
            setHovered(true);
        else if (event->type() == QEvent::Leave)
            setHovered(false);
    }
    return QWidget::eventFilter(watched, event);
}

void OrvaneSearchTextField::paintEvent(QPaintEvent *)
{
    // The normal form gets its look from the decoration set on m_field, so there is nothing to
    // draw here.
    if (!m_windowBar)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BorderSide side = ThemeHelper::orvaneSearchFieldBorderSide(false, m_hovered);
    // A stroke is centred on its path, so the box is inset by half the border width to keep the
    // stroke inside the widget. A border 1 wide gives an inset of 0.5 on each side.
    const QRectF box = QRectF(rect()).adjusted(side.width / 2, side.width / 2, -side.width / 2, -side.width / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, 8.0, 8.0);
    p.fillPath(shape, QColor::fromRgba(m_hovered ? 0xFF2D3244 : 0xFF242736));
    p.setPen(QPen(side.color, side.width));
    p.drawPath(shape);
}

// ---- Shared ----------------------------------------------------------------

void OrvaneSearchTextField::setHovered(bool hovered)
{
    // Returning on an unchanged state avoids a needless repaint or a new decoration.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (m_windowBar)
        update();
    else
        refreshNormalLook();
}

void OrvaneSearchTextField::handleClear()
{
    if (!m_controller)
        return;
    m_controller->clear();
    // In the normal form the controller connection only refreshes the look, so changed is emitted
    // by hand here.
    Q_EMIT changed(QString());
    if (m_windowBar)
        refreshWindowBarLook();
    else
        refreshNormalLook();
}

PopupSearchField::PopupSearchField(OrvaneTextController *controller, const QString &hintText, QWidget *parent)
    : OrvaneSearchTextField(controller, hintText, parent)
{
    // The base constructor has already built the field by now, so in the normal form these setters
    // update the existing widgets rather than feed the first build.
    setOnRaisedSurface(true);
    setAutofocus(true);
}

} // namespace orvane
