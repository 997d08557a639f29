/*
 * Builds the small parts shared by the project views, and the framed list dialog made from them.
 * The frame only emits a signal when its close button is pressed; the function that shows the
 * dialog ties that signal to the modal route and waits until the dialog is done. Views that
 * rebuild their rows clear the layout, add the rows and then end the list with a stretch.
 */
#include "app/project/project_view_widgets.h"

#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

QLabel *projectViewLabel(const QString &text, double size, int weight, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(orvaneFont(size, weight));
    // QLabel draws its text in the WindowText role; changing a copy of the palette leaves the
    // other roles as they are.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
    return label;
}

void ProjectTintedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the border on whole
    // pixels. A width of 100 gives edges at 0.5 and 99.5, and nothing is clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = m_tone;
    fill.setAlphaF(0.10);
    QColor border = m_tone;
    border.setAlphaF(0.35);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1.0));
    painter.drawPath(path);
}

void clearProjectViewLayout(QLayout *layout)
{
    // takeAt hands over the item, which must be deleted here, and returns null once the layout is
    // empty. The item does not own its widget, hence the separate deletion.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Until the deferred deletion runs, the old widget would still show among the new
            // rows.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void endProjectViewList(QLayout *layout)
{
    // A layout that is not a box layout is left unchanged.
    if (auto *box = qobject_cast<QBoxLayout *>(layout))
        box->addStretch(1);
}

QWidget *projectViewDivider(QWidget *parent)
{
    auto *divider = new QWidget(parent);
    divider->setFixedHeight(1);
    // A plain QWidget does not fill itself with its palette colour unless told to.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::hairline));
    divider->setPalette(pal);
    return divider;
}

ProjectListDialogFrame::ProjectListDialogFrame(const QString &title, QSize maxSize, QMargins listMargins,
                                               int listSpacing, QWidget *parent)
    : QWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::baseSurface));
    setPalette(pal);
    setMaximumSize(maxSize);
    // Keeps the minimum width from exceeding the maximum: a limit of 360 gives 360, a limit of 800
    // gives 400.
    setMinimumSize(qMin(400, maxSize.width()), 320);
    auto *column = new QVBoxLayout(this);
    // One pixel in, so the rows never paint over the frame's hairline; the
    // list paints nothing of its own, so the rounded corners stay round.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 12, 12);
    auto *titles = new QVBoxLayout;
    titles->addWidget(projectViewLabel(title, 15, 600, OrvaneColors::text, this));
    // Starts empty; the owner of the dialog fills it through subtitleLabel().
    m_subtitle = projectViewLabel(QString(), 12, 400, OrvaneColors::mutedText, this);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto *close = new DialogCloseButton([this] { Q_EMIT closeRequested(); }, true, QStringLiteral("Close"), 32, 18,
                                        QStringLiteral("close"), this);
    close->setObjectName(QStringLiteral("listDialogClose"));
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(projectViewDivider(this));
    m_scroll = new QScrollArea(this);
    OrvaneFocusRing::leaveOutOfTabOrder(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(listMargins);
    list->setSpacing(listSpacing);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false); // setWidget turned it on
    // The stretch factor gives the list the spare height, while header and divider keep theirs.
    column->addWidget(m_scroll, 1);
}

void ProjectListDialogFrame::paintEvent(QPaintEvent *)
{
    // Drawn over the dimmed dashboard, the surface needs its own edge to stand out.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(OrvaneColors::hairline), 1));
    painter.setBrush(QColor::fromRgba(OrvaneColors::baseSurface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// The arguments come by value because the coroutine suspends for as long as the dialog is open.
QCoro::Task<void> showProjectListDialog(QWidget *context, std::function<ProjectListDialogFrame *()> make,
                                        QString routeName)
{
    DialogBuilder builder = [make](OrvaneModalRoute *route) -> QWidget * {
        ProjectListDialogFrame *dialog = make();
        // The route may be gone when the signal arrives; the guarded pointer then reads null and
        // nothing is popped.
        QPointer<OrvaneModalRoute> guard(route);
        // With the dialog as context object, the connection ends when the dialog is destroyed.
        QObject::connect(dialog, &ProjectListDialogFrame::closeRequested, dialog, [guard] {
            if (guard)
                guard->pop();
        });
        return dialog;
    };
    AppDialogOptions options;
    options.routeSettings = routeName;
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, builder, options);
    // The dialog's result is dropped; callers learn only that it has closed.
    co_await std::move(shown);
}

} // namespace orvane
