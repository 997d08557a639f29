#include "app/ui/orvane_scaffold_messenger.h"

#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

QList<QPointer<OrvaneScaffoldMessenger>> &allMessengers()
{
    static QList<QPointer<OrvaneScaffoldMessenger>> list;
    return list;
}

class SnackBarView final : public QWidget {
public:
    SnackBarView(const SnackBar &bar, QWidget *parent) : QWidget(parent), m_bar(bar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(theme().snackBar.contentTextStyle.font());
        return QSize(int(fm.horizontalAdvance(m_bar.content)) + 32, int(fm.height()) + 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const SnackBarTheme &t = theme().snackBar;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double half = t.shape.side ? t.shape.side->width / 2.0 : 0.0;
        p.setPen(t.shape.side ? QPen(t.shape.side->color, t.shape.side->width) : QPen(Qt::NoPen));
        p.setBrush(t.background);
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), t.shape.radius, t.shape.radius);
        p.setFont(t.contentTextStyle.font());
        p.setPen(t.contentTextStyle.color.value_or(Qt::white));
        p.drawText(QRectF(rect()).adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, m_bar.content);
    }

private:
    static const DarkTheme &theme() { return ThemeHelper::instance().darkTheme(); }
    SnackBar m_bar;
};

} // namespace

OrvaneScaffoldMessenger::OrvaneScaffoldMessenger(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    allMessengers().append(this);
}

OrvaneScaffoldMessenger *OrvaneScaffoldMessenger::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *m = qobject_cast<OrvaneScaffoldMessenger *>(const_cast<QWidget *>(w)))
            return m;
    auto &list = allMessengers();
    list.removeIf([](const QPointer<OrvaneScaffoldMessenger> &m) { return m.isNull(); });
    if (widget)
        for (const auto &m : list)
            if (m->window() == widget->window())
                return m;
    return list.isEmpty() ? nullptr : list.last().data();
}

SnackBar OrvaneScaffoldMessenger::normalize(const SnackBarRequest &request)
{
    SnackBar bar;
    bar.key = request.key;
    bar.content = request.content;
    bar.margin = request.margin;
    bar.behavior = request.behavior.value_or(SnackBarBehavior::Floating);
    bar.durationMs = displayMs;
    bar.persistent = false;
    return bar;
}

void OrvaneScaffoldMessenger::showSnackBar(const SnackBarRequest &request)
{
    m_queue.append(normalize(request));
    if (!m_current)
        showNext();
}

void OrvaneScaffoldMessenger::showNext()
{
    if (m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    delete m_bar;
    m_bar = new SnackBarView(*m_current, this);
    placeBar();
    m_bar->show();
    m_bar->raise();
    Q_EMIT snackBarShown(m_current->key);
    m_timer = Clock::instance().singleShot(m_current->durationMs, this, [this] {
        const QString key = m_current ? m_current->key : QString();
        m_current.reset();
        if (m_bar) {
            m_bar->hide();
            m_bar->deleteLater();
            m_bar = nullptr;
        }
        Q_EMIT snackBarHidden(key);
        showNext();
    });
}

void OrvaneScaffoldMessenger::placeBar()
{
    if (!m_bar || !m_current)
        return;
    const QMargins margin = m_current->margin.value_or(
        m_current->behavior == SnackBarBehavior::Floating ? QMargins(15, 5, 15, 10) : QMargins(0, 0, 0, 0));
    const QSize hint = m_bar->sizeHint();
    const int available = width() - margin.left() - margin.right();
    const int w = m_current->behavior == SnackBarBehavior::Floating ? std::min(available, std::max(hint.width(), 344))
                                                                    : width();
    const int x = m_current->behavior == SnackBarBehavior::Floating ? margin.left() + (available - w) / 2 : 0;
    m_bar->setGeometry(x, height() - margin.bottom() - hint.height(), w, hint.height());
}

void OrvaneScaffoldMessenger::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBar();
}

} // namespace orvane
