#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <functional>

namespace orvane {

// How many people have the project open: an eye and the number in a small
// box; a tap lists them. Nothing for an empty project id.
class ProjectEditorPresenceEyeWidget : public QWidget {
    Q_OBJECT
public:
    ProjectEditorPresenceEyeWidget(QString projectId, std::function<void()> onOpenIde = {}, QWidget *parent = nullptr);

    int count() const { return m_count; }
    // "1 person in this project", "3 people in this project".
    static QString tooltipFor(int count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();

    QString m_projectId;
    std::function<void()> m_onOpenIde;
    int m_count = 0;
};

// The people in the project, the user's own entry marked; with an open-IDE
// action when one is given. Completes when the dialog closes.
QCoro::Task<void> showProjectPresenceDialog(QWidget *context, QString projectId, std::function<void()> onOpenIde);

} // namespace orvane
