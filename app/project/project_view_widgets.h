#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QLayout;
class QScrollArea;

namespace orvane {

// A label of the project views: plain text (names and e-mails come from
// documents), the interface font at `size` and `weight`, in `color`.
QLabel *projectViewLabel(const QString &text, double size, int weight, QRgb color, QWidget *parent = nullptr);

// A rounded box tinted with a tone: filled at 10 %, bordered at 35 %.
class ProjectTintedBox : public QWidget {
public:
    explicit ProjectTintedBox(const QColor &tone, QWidget *parent = nullptr) : QWidget(parent), m_tone(tone) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tone;
};

// Empties a layout that a view rebuilds; the widgets go after the current
// event (one of them may be what asked for the rebuild).
void clearProjectViewLayout(QLayout *layout);

// Ends a rebuilt list of rows: the rows keep their own height at the top of
// a list that is taller than they are.
void endProjectViewList(QLayout *layout);

// A one-pixel hairline.
QWidget *projectViewDivider(QWidget *parent);

// The frame of the list dialogs of the team views: a title over a subtitle
// with a close button at the right, a divider, and a scrolling list.
class ProjectListDialogFrame : public QWidget {
    Q_OBJECT
public:
    ProjectListDialogFrame(const QString &title, QSize maxSize, QMargins listMargins, int listSpacing,
                           QWidget *parent = nullptr);

    QLabel *subtitleLabel() const { return m_subtitle; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *list() const { return m_list; }

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_subtitle = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
};

// Shows a list dialog made by `make`; completes when it closes.
QCoro::Task<void> showProjectListDialog(QWidget *context, std::function<ProjectListDialogFrame *()> make,
                                        QString routeName);

} // namespace orvane
