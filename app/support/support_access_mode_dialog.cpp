/*
 * Builds a dialog with two hand-painted buttons and turns the click into a typed answer. The
 * constructor gives the shell an empty widget and then fills it with the tiles; a click closes the
 * surrounding modal route with the mode as an int. showSupportAccessModeDialog awaits that answer
 * and modeOf turns it back into a mode, or into none when it isn't a known one.
 */
#include "app/support/support_access_mode_dialog.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {
namespace {

// A tile: icon, title and subtitle, chevron; the border and the icon take
// the accent while the pointer is over it.
class SupportAccessModeTile : public QPushButton {
public:
    // The base class is initialised before the members, so title and subtitle are still whole when
    // joined for the button's text and are moved from only afterwards. That text isn't painted;
    // paintEvent draws the two strings apart.
    SupportAccessModeTile(QString title, QString subtitle, QString icon, QWidget *parent)
        : QPushButton(title + QLatin1Char('\n') + subtitle, parent), m_title(std::move(title)),
          m_subtitle(std::move(subtitle)), m_icon(std::move(icon))
    {
        setCursor(Qt::PointingHandCursor);
        // Push buttons inside a QDialog are auto-default unless told otherwise, which would let
        // Return press a tile that isn't focused.
        setAutoDefault(false);
        // Makes Qt repaint the tile when the pointer enters or leaves; paintEvent reads
        // underMouse() and would otherwise show a stale state.
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(68);
        OrvaneFocusRing::track();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool hovered = underMouse();
        const QColor accent = QColor::fromRgba(OrvaneColors::accent);
        painter.setBrush(QColor::fromRgba(hovered ? OrvaneColors::hoverSurface : OrvaneColors::raisedSurface));
        painter.setPen(QPen(hovered ? accent : QColor::fromRgba(OrvaneColors::hairline), 1));
        // A 1 pixel pen is centred on its path, so the half pixel inset keeps the whole border
        // inside the widget. Without it the outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const double middle = height() / 2.0;
        OrvaneIcons::paint(painter, QRectF(16, middle - 12, 24, 24), m_icon, 22,
                           hovered ? accent : QColor::fromRgba(OrvaneColors::mutedText));
        QFont font = this->font();
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(OrvaneColors::text));
        // Title and subtitle meet at the vertical middle: at the minimum height of 68 they fill 14
        // to 34 and 34 to 54. In a tile 400 wide the text runs from 52 to 352, which leaves 12
        // pixels before the chevron at 364.
        painter.drawText(QRectF(52, middle - 20, width() - 100, 20), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        font.setPixelSize(12);
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(OrvaneColors::mutedText));
        painter.drawText(QRectF(52, middle, width() - 100, 20), Qt::AlignLeft | Qt::AlignVCenter, m_subtitle);
        OrvaneIcons::paint(painter, QRectF(width() - 36, middle - 10, 20, 20), QStringLiteral("chevron_right"), 20,
                           QColor::fromRgba(OrvaneColors::faintText));
        OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 10);
    }
    // A tile is chosen from the keyboard as the kit's buttons are: Return,
    // Enter or Space (a dialog's push button that is no default one ignores
    // the first two).
    void keyPressEvent(QKeyEvent *event) override
    {
        // click() emits the same clicked signal as the mouse, so both ways end in choose(). Keys
        // that pressOnKey doesn't take go on to the base class.
        if (!OrvaneFocusRing::pressOnKey(event, [this] { click(); }))
            QPushButton::keyPressEvent(event);
    }

private:
    QString m_title;
    QString m_subtitle;
    QString m_icon;
};

OrvaneDialogShellOptions accessModeShellOptions(QWidget *tiles)
{
    OrvaneDialogShellOptions options;
    options.title = QStringLiteral("Open support as");
    options.subtitle = QStringLiteral("Choose whether you are getting help or responding as staff.");
    options.icon = QStringLiteral("support_agent");
    options.iconColor = QColor::fromRgba(OrvaneColors::accent);
    options.maxWidth = 440;
    options.content = tiles;
    return options;
}

} // namespace

// The shell needs its options before this body runs, so an empty widget is passed in and fetched
// back through options().content to receive the tiles.
SupportAccessModeDialog::SupportAccessModeDialog(QWidget *parent)
    : OrvaneDialogShell(accessModeShellOptions(new QWidget), parent)
{
    setObjectName(QStringLiteral("supportAccessModeShell"));
    QWidget *tiles = options().content;
    auto *tileLayout = new QVBoxLayout(tiles);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->setSpacing(10);
    m_clientTile = new SupportAccessModeTile(QStringLiteral("My support"), QStringLiteral("Get help for your apps"),
                                             QStringLiteral("person"), tiles);
    m_clientTile->setObjectName(QStringLiteral("supportAccessModeClientTile"));
    m_staffTile = new SupportAccessModeTile(QStringLiteral("Support desk"),
                                            QStringLiteral("Respond to customer tickets"),
                                            QStringLiteral("headset_mic"), tiles);
    m_staffTile->setObjectName(QStringLiteral("supportAccessModeStaffTile"));
    tileLayout->addWidget(m_clientTile);
    tileLayout->addWidget(m_staffTile);

    connect(m_clientTile, &QPushButton::clicked, this, [this] { choose(SupportAccessMode::client); });
    connect(m_staffTile, &QPushButton::clicked, this, [this] { choose(SupportAccessMode::staff); });
}

void SupportAccessModeDialog::choose(SupportAccessMode mode)
{
    // The mode travels as a plain int because the route answers with a QVariant. modeOf relies on
    // exactly this type, so the two must change together. Outside a modal route a click does
    // nothing.
    if (auto *route = OrvaneModalRoute::of(this))
        route->pop(QVariant::fromValue(static_cast<int>(mode)));
}

std::optional<SupportAccessMode> SupportAccessModeDialog::modeOf(const std::optional<QVariant> &answer)
{
    // The type is checked before converting, since toInt() gives 0 for a value it can't convert
    // and that could pass for a mode. A string "1" is refused as well.
    if (!answer || answer->typeId() != QMetaType::Int)
        return std::nullopt;
    const int mode = answer->toInt();
    // Comparing with the listed modes, rather than casting, keeps a number outside the enum from
    // becoming a mode. A mode added later must be listed here, or choosing it would read as a
    // dismissal.
    for (const SupportAccessMode known : {SupportAccessMode::client, SupportAccessMode::staff}) {
        if (mode == static_cast<int>(known))
            return known;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<SupportAccessMode>> showSupportAccessModeDialog(QWidget *context)
{
    if (!context)
        co_return std::nullopt;
    // The builder can ignore the route it is given, because choose() looks it up from the dialog
    // when a tile is clicked.
    const DialogBuilder builder = [](OrvaneModalRoute *) -> QWidget * { return new SupportAccessModeDialog; };
    co_return SupportAccessModeDialog::modeOf(co_await showOrvaneDialog(context, builder));
}

} // namespace orvane
