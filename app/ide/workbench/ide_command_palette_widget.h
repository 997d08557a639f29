#pragma once

#include "app/ide/workbench/ide_command_definition.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

// The palette's card: a query field over the registered commands that match
// it. Made fresh for each opening, so it always starts empty on the first row.
class IdeCommandPaletteWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 560;
    static constexpr double maxHeightFraction = 0.55;

    using CloseOperation = std::function<void()>;
    using ExecuteOperation = std::function<void(const IdeCommandDefinition &)>;

    IdeCommandPaletteWidget(CloseOperation close, ExecuteOperation execute, QWidget *parent = nullptr);

    const QList<IdeCommandDefinition> &results() const { return m_results; }
    int selectedIndex() const { return m_selectedIndex; }
    QLineEdit *queryField() const { return m_field; }
    QLabel *emptyLabel() const { return m_empty; }
    // One per result, in the order shown.
    QList<QWidget *> rowWidgets() const { return m_rows; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onQueryEdited(const QString &text);
    bool handleKey(QKeyEvent *event);
    void rebuildRows();
    void refreshSelection();
    void runAt(int index);

    CloseOperation m_close;
    ExecuteOperation m_execute;
    QList<IdeCommandDefinition> m_results;
    int m_selectedIndex = 0;
    QLineEdit *m_field = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_empty = nullptr;
    QList<QWidget *> m_rows;
};

} // namespace orvane
