/*
 * Builds the row once, in the constructor, from a recovery value that does not change afterwards.
 * The value is moved into m_recovery first, and the rest of the constructor reads it from there. A
 * part is created only if the recovery has something for it: text for the detail label, a callback
 * for a button. The pointers of parts left out stay null, which is how the accessors report them
 * as absent.
 */
#include "app/ai/panel/ai_interrupted_turn_recovery_inline_row.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

QPushButton *recoveryRowButton(const QString &text, const QString &icon, std::function<void()> action,
                               QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon(OrvaneIcons::pixmap(icon, 14, QColor::fromRgba(OrvaneColors::mutedText))));
    button->setToolTip(text);
    // The lambda holds its own copy of the action and has the button as its context, so the
    // connection ends with the button. Calling an empty std::function would throw, hence the test.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

} // namespace

// The icon is chosen by an exact, case-sensitive match on the button's text, so rewording a label
// elsewhere silently changes its icon. "Continue" gives play_arrow and "Resume" gives
// play_circle_outline, while "Retry" or "continue" falls through to refresh.
QString AiInterruptedTurnRecoveryInlineRow::primaryIconName(const QString &label)
{
    if (label == QLatin1String("Continue"))
        return QStringLiteral("play_arrow");
    if (label == QLatin1String("Resume"))
        return QStringLiteral("play_circle_outline");
    return QStringLiteral("refresh");
}

QColor AiInterruptedTurnRecoveryInlineRow::detailColor(bool recoverable)
{
    return QColor::fromRgba(recoverable ? OrvaneColors::mutedText : OrvaneColors::red);
}

AiInterruptedTurnRecoveryInlineRow::AiInterruptedTurnRecoveryInlineRow(AiInterruptedTurnRecovery recovery,
                                                                       QWidget *parent)
    : QWidget(parent), m_recovery(std::move(recovery))
{
    // The text has the row's whole width, its buttons go on the line below:
    // beside them a narrow column cut long words, such as a setting's name.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    auto *textRow = new QHBoxLayout;
    textRow->setSpacing(4);
    column->addLayout(textRow);
    auto *layout = new QHBoxLayout;
    layout->setSpacing(4);
    column->addLayout(layout);
    // A missing detail and one of nothing but spaces both become an empty string here, and then
    // neither icon nor label is made.
    const QString detail = m_recovery.detail.value_or(QString()).trimmed();
    if (!detail.isEmpty()) {
        const QColor color = detailColor(m_recovery.recoverable);
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("recoveryIcon"));
        icon->setTextFormat(Qt::PlainText);
        icon->setPixmap(OrvaneIcons::pixmap(
            m_recovery.recoverable ? QStringLiteral("info_outline") : QStringLiteral("error_outline"), 14, color));
        textRow->addWidget(icon, 0, Qt::AlignTop);
        m_detail = new QLabel(this);
        // Error texts come from the agent and the network: never markup.
        m_detail->setTextFormat(Qt::PlainText);
        m_detail->setWordWrap(true);
        QFont font = m_detail->font();
        font.setPixelSize(11);
        m_detail->setFont(font);
        // Shown whole: the text often says what to change before a retry can
        // work, and a cut line hides exactly that.
        QPalette palette = m_detail->palette();
        palette.setColor(QPalette::WindowText, color);
        m_detail->setPalette(palette);
        m_detail->setText(detail);
        m_detail->setToolTip(detail);
        // Stretch 1 against the icon's 0 gives the label the remaining width, which its word wrap
        // then breaks the text to.
        textRow->addWidget(m_detail, 1);
    }
    // The order of these blocks is the order on screen: change machine, primary, delete.
    if (m_recovery.onChangeMachine)
        m_changeMachine = recoveryRowButton(QStringLiteral("Change machine"), QStringLiteral("memory"),
                                            m_recovery.onChangeMachine, this);
    if (m_changeMachine)
        layout->addWidget(m_changeMachine);
    if (m_recovery.onPrimary) {
        m_primary = recoveryRowButton(m_recovery.label, primaryIconName(m_recovery.label), m_recovery.onPrimary, this);
        layout->addWidget(m_primary);
    }
    if (m_recovery.onDelete) {
        m_delete = recoveryRowButton(QStringLiteral("Delete message"), QStringLiteral("delete_outline"),
                                     m_recovery.onDelete, this);
        layout->addWidget(m_delete);
    }
    // The stretch takes the spare width, so the buttons stay together at the left.
    layout->addStretch(1);
}

} // namespace orvane
