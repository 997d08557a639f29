/*
 * Binds a line edit, a case chip, a counter and three buttons to one find controller. User input
 * goes to the controller, and the widgets are brought up to date from its state by two listeners,
 * one on the query text and one on the find itself. The constructor registers both listeners and a
 * focus handler, and the destructor takes them back, since all three capture the bar. The bar
 * keeps no search state of its own, so the controller's word is final.
 */
#include "app/ide/find/find_in_file_ruruv_bar_widget.h"

#include "app/ui/orvane_escape_scope.h"

#include "scrivet/core/scrivet_controller.h"
#include "scrivet/find/find_controller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace orvane {
namespace {

const QColor kFindBarAccent(0x4F, 0x8C, 0xFF);

QToolButton *findBarButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    // A click leaves the focus where it was, so typing in the field can go on after a button is
    // used.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

FindInFileRuruvBarWidget::FindInFileRuruvBarWidget(FindController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("findInFileBar"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(4);

    auto *icon = new QLabel(QStringLiteral("⌕"), row);
    icon->setObjectName(QStringLiteral("findInFileIcon"));
    layout->addWidget(icon);

    m_field = new QLineEdit(row);
    m_field->setObjectName(QStringLiteral("findInFileField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Find in file"));
    layout->addWidget(m_field, 1);

    m_caseChip = findBarButton(QStringLiteral("Aa"), QStringLiteral("findInFileCase"), row);
    m_caseChip->setCheckable(true);
    layout->addWidget(m_caseChip);

    m_counter = new QLabel(row);
    m_counter->setObjectName(QStringLiteral("findInFileCounter"));
    m_counter->setTextFormat(Qt::PlainText);
    layout->addWidget(m_counter);

    m_previous = findBarButton(QStringLiteral("↑"), QStringLiteral("findInFilePrevious"), row);
    m_next = findBarButton(QStringLiteral("↓"), QStringLiteral("findInFileNext"), row);
    m_close = findBarButton(QStringLiteral("✕"), QStringLiteral("findInFileClose"), row);
    m_close->setToolTip(QStringLiteral("Close (Esc)"));
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_close);

    auto *scope = new OrvaneEscapeScope(row, [this] { m_controller->setActive(false); }, true, false, this);
    outer->addWidget(scope);

    // The field is the bar's only keyboard stop: its keys step the matches.
    m_field->installEventFilter(this);
    // textEdited is emitted for the user's edits but not for setText, so a text written by
    // syncFieldFromState is not sent back to the controller.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_controller->findInputController().setText(text); });
    // A click has already toggled the checkable chip by now; the new value is still taken from the
    // controller, and rebuild sets the chip to match. That setChecked does not emit clicked, so
    // there is no loop.
    connect(m_caseChip, &QToolButton::clicked, this,
            [this] { m_controller->setCaseSensitive(!m_controller->caseSensitive()); });
    connect(m_previous, &QToolButton::clicked, this, [this] { m_controller->previous(); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_controller->next(); });
    connect(m_close, &QToolButton::clicked, this, [this] { m_controller->setActive(false); });

    // Lets the controller ask for focus without knowing the widget. The handler captures the bar
    // and has to be cleared before the bar goes.
    m_controller->findInputFocusNode().setFocusHandler([this] { m_field->setFocus(Qt::OtherFocusReason); });
    // The find asks for the field's focus when it turns active, which can be
    // before its bar is built: a bar built for an active find takes it.
    if (m_controller->isActive()) {
        // The call is queued, so it runs on a later turn of the event loop, when the field may
        // already have been deleted.
        QPointer<QLineEdit> field = m_field;
        QMetaObject::invokeMethod(
            m_field,
            [field] {
                if (field)
                    field->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
    m_fieldListenerId = m_controller->findInputController().addListener([this] { syncFieldFromState(); });
    m_listenerId = m_controller->addListener([this] { rebuild(); });
    // The listeners report later changes, so the state the controller already has is copied in by
    // hand once.
    syncFieldFromState();
    rebuild();
}

FindInFileRuruvBarWidget::~FindInFileRuruvBarWidget()
{
    // The controller outlives the bar, so a listener left behind would call into a destroyed
    // object.
    m_controller->removeListener(m_listenerId);
    m_controller->findInputController().removeListener(m_fieldListenerId);
    m_controller->findInputFocusNode().setFocusHandler({});
}

bool FindInFileRuruvBarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier, and Shift chooses the direction, so both are
        // masked out. Shift+F3 leaves no other modifier and steps back; Ctrl+Enter leaves Ctrl and
        // is passed on.
        const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const bool step = others == Qt::NoModifier &&
                          (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F3);
        if (step) {
            if (key->modifiers() & Qt::ShiftModifier)
                m_controller->previous();
            else
                m_controller->next();
            // Consumed here, so the line edit does not handle the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString FindInFileRuruvBarWidget::counterText(int currentIndex, int matchCount)
{
    if (matchCount <= 0)
        return QStringLiteral("No results");
    // The index is zero-based: index 2 among 12 matches reads "3 of 12".
    return QString::number(currentIndex + 1) + QStringLiteral(" of ") + QString::number(matchCount);
}

void FindInFileRuruvBarWidget::syncFieldFromState()
{
    const QString &text = m_controller->findInputController().text();
    // While the user types, the edit comes back through the listener with the same text. Setting
    // it again would move the cursor to the end and lose the undo history.
    if (m_field->text() != text)
        m_field->setText(text);
}

void FindInFileRuruvBarWidget::rebuild()
{
    const bool on = m_controller->caseSensitive();
    m_caseChip->setChecked(on);
    QColor ground = kFindBarAccent;
    ground.setAlphaF(0.2f);
    // The ground is the accent at 20 percent opacity. HexArgb puts alpha first, giving
    // "#334f8cff", a form that style sheets accept.
    m_caseChip->setStyleSheet(on ? QStringLiteral("QToolButton { color: %1; background: %2; border-radius: 4px; }")
                                       .arg(kFindBarAccent.name(), ground.name(QColor::HexArgb))
                                 : QStringLiteral("QToolButton { color: grey; background: transparent; }"));
    m_counter->setText(counterText(m_controller->currentMatchIndex(), int(m_controller->matches().size())));
}

} // namespace orvane
