#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvane {

// The keyboard rules of a form, given its fields in the order the screen
// shows them: Tab walks them in that order, and Enter in any of its one-line
// text fields (the last one too) runs the form's default action, as a web
// form submits. Fields that take Enter themselves (pickers, multi-line
// editors) keep it.
class OrvaneFormKeys : public QObject {
    Q_OBJECT
public:
    OrvaneFormKeys(const QList<QWidget *> &fieldsInScreenOrder, std::function<void()> defaultAction,
                   QObject *parent);

    // Chains the Tab order of `widgets` as listed (each after the one before).
    static void setTabOrder(const QList<QWidget *> &widgets);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qsizetype fieldIndexOf(const QObject *watched) const;

    QList<QPointer<QWidget>> m_fields;
    std::function<void()> m_defaultAction;
};

} // namespace orvane
