/*
 * Shows one directory user as a row built entirely in the constructor from a copy of the user;
 * apart from the hover flag nothing in it changes later, so new data needs a new tile. Clicks are
 * handed to the callbacks in Actions, and the presence of the ban callback decides whether a ban
 * button exists at all. paintEvent() draws the background, edge bar and divider beneath the child
 * widgets, from the same user copy and the hover flag.
 */
#include "app/sales/user_admin_user_tile_widget.h"

#include "app/ai/markup/conversation_context_helper.h"
#include "app/sales/user_admin_directory_helper.h"
#include "app/ui/orvane_ring_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Used both in the avatar's style sheet and in paintEvent(). The chips and buttons spell the same
// colours out as hex text (#EF4444, #3FB950, #FBB03A), so a change here has to be repeated there.
const QColor kTileRed(0xEF, 0x44, 0x44);
const QColor kTileGreen(0x3F, 0xB9, 0x50);
const QColor kTileAccent(0xFB, 0xB0, 0x3A);

// The style is joined to the padding and radius in one string, so it has to be bare declarations
// without a selector. Plain text keeps characters such as "<" literal.
QLabel *tileChip(const QString &text, const QString &style, QWidget *parent)
{
    auto *chip = new QLabel(text, parent);
    chip->setTextFormat(Qt::PlainText);
    chip->setStyleSheet(QStringLiteral("padding: 1px 6px; border-radius: 4px; ") + style);
    return chip;
}

// Gives the shared look alone; the caller sets the object name and connects the click.
QToolButton *tileButton(const QString &text, const QString &tooltip, const QString &style, QWidget *parent)
{
    auto *button = new OrvaneRingButton<QToolButton>(parent, 4);
    button->setText(text);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

} // namespace

UserAdminUserTileWidget::UserAdminUserTileWidget(const UserModel &user, bool isOwnTile, bool dividerAbove,
                                                 Actions actions, QWidget *parent)
    : QWidget(parent), m_user(user), m_own(isOwnTile), m_dividerAbove(dividerAbove), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("UserAdminUserTile"));
    setAttribute(Qt::WA_Hover);
    const bool hasKey = UserAdminDirectoryHelper::hasPersonalKey(user);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    auto *avatar = new QLabel(UserAdminDirectoryHelper::initials(user), this);
    avatar->setTextFormat(Qt::PlainText);
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    // A ban takes precedence over the accent colour. The user's own unbanned tile yields color
    // #fbb03a on rgba(251,176,58,0.3); for someone else's the last figure is 0.16.
    const QColor tint = user.isBanned ? kTileRed : kTileAccent;
    avatar->setStyleSheet(QStringLiteral("border-radius: 8px; font-weight: 600; color: %1; background: rgba(%2,%3,%4,%5);")
                              .arg(tint.name())
                              .arg(tint.red())
                              .arg(tint.green())
                              .arg(tint.blue())
                              .arg(isOwnTile ? 0.3 : 0.16));
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(3);
    auto *nameRow = new QHBoxLayout;
    auto *name = new QLabel(UserAdminDirectoryHelper::displayName(user), this);
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    // An explicit minimum replaces the one a label derives from its text, so a long name is
    // clipped in a narrow row instead of forcing the row wider.
    name->setMinimumWidth(40);
    nameRow->addWidget(name, 1);
    if (isOwnTile)
        nameRow->addWidget(tileChip(QStringLiteral("You"), QStringLiteral("color: #FBB03A; background: rgba(251,176,58,0.15);"), this));
    middle->addLayout(nameRow);
    const QString email = UserAdminDirectoryHelper::email(user);
    if (!email.isEmpty()) {
        auto *mail = new QLabel(email, this);
        mail->setTextFormat(Qt::PlainText);
        mail->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
        middle->addWidget(mail);
    }
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(tileChip(UserAdminDirectoryHelper::roleLabel(user.userRole),
                              QStringLiteral("color: rgba(213,210,208,0.8); background: rgba(213,210,208,0.1);"), this));
    if (user.isBanned)
        chips->addWidget(tileChip(QStringLiteral("Banned"), QStringLiteral("color: #EF4444; background: rgba(239,68,68,0.15);"), this));
    // One button serves both states: its text, tooltip and colour follow hasKey, while the click
    // opens the same dialog.
    auto *key = tileButton(hasKey ? QStringLiteral("\U0001F511 ") + UserAdminDirectoryHelper::keyFingerprintOf(user)
                                  : QStringLiteral("No key"),
                           hasKey ? QStringLiteral("Replace Cursor key") : QStringLiteral("Assign Cursor key"),
                           hasKey ? QStringLiteral("color: #3FB950; font-family: monospace;")
                                  : QStringLiteral("color: #FBB03A;"),
                           this);
    key->setObjectName(QStringLiteral("UserAdminKeyStatus"));
    connect(key, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a tile built without this callback ignores the
        // click.
        if (m_actions.openKeyDialog)
            m_actions.openKeyDialog();
    });
    m_keyButton = key;
    chips->addWidget(key);
    chips->addStretch(1);
    middle->addLayout(chips);
    row->addLayout(middle, 1);

    auto *right = new QHBoxLayout;
    right->setSpacing(6);
    // The colour switches at zero: a balance of 1 is amber, while 0 or a negative balance is
    // orange.
    auto *tokens = tileButton(QStringLiteral("\u25C8 ") + ConversationContextHelper::_formatCompactNumber(user.tokenBalance),
                              QStringLiteral("Manage token balance"),
                              user.tokenBalance > 0 ? QStringLiteral("color: #FBB03A;") : QStringLiteral("color: #F26623;"),
                              this);
    tokens->setObjectName(QStringLiteral("UserAdminTokenButton"));
    connect(tokens, &QToolButton::clicked, this, [this] {
        if (m_actions.openTokenDialog)
            m_actions.openTokenDialog();
    });
    m_tokenButton = tokens;
    right->addWidget(tokens);
    // Tests the member, not the parameter, which was moved from in the initialiser list. The click
    // handler can call the function without a test of its own, because the button exists just when
    // it is set.
    if (m_actions.ban) {
        auto *ban = tileButton(user.isBanned ? QStringLiteral("Unban") : QStringLiteral("Ban"), QString(),
                               user.isBanned ? QStringLiteral("color: #A0A0A8;") : QStringLiteral("color: #EF4444;"), this);
        ban->setObjectName(QStringLiteral("UserAdminBanButton"));
        connect(ban, &QToolButton::clicked, this, [this] { m_actions.ban(); });
        m_banButton = ban;
        right->addWidget(ban);
    }
    auto *rightBox = new QWidget(this);
    rightBox->setLayout(right);
    // Caps the token and ban buttons at 220 pixels, leaving the remaining width to the stretching
    // middle column.
    rightBox->setMaximumWidth(220);
    row->addWidget(rightBox, 0, Qt::AlignRight | Qt::AlignVCenter);
}

// The hover flag affects nothing but paintEvent(), so a repaint is enough and the layout is left
// alone.
void UserAdminUserTileWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void UserAdminUserTileWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void UserAdminUserTileWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool hasKey = UserAdminDirectoryHelper::hasPersonalKey(m_user);
    // A ban outranks a key: a banned user with a key is painted red. White serves the unmarked
    // tile, which gets a wash just while hovered.
    QColor state = m_user.isBanned ? kTileRed : (hasKey ? kTileGreen : QColor(255, 255, 255));
    const bool marked = m_user.isBanned || hasKey;
    if (marked || m_hovered) {
        // A marked tile has an alpha of 0.06, or 0.12 when hovered; an unmarked one has 0.04 when
        // hovered and no fill otherwise.
        state.setAlphaF(marked ? (m_hovered ? 0.12 : 0.06) : 0.04);
        painter.fillRect(rect(), state);
    }
    if (marked) {
        // Picks the colour afresh because state now carries the wash's low alpha, and the bar has
        // to be opaque.
        QColor bar = m_user.isBanned ? kTileRed : kTileGreen;
        painter.fillRect(QRect(0, 0, 2, height()), bar);
    }
    // Drawn last, so the line also crosses the top pixel of the edge bar.
    if (m_dividerAbove) {
        QColor line(0x24, 0x27, 0x36);
        painter.fillRect(QRect(0, 0, width(), 1), line);
    }
}

} // namespace orvane
