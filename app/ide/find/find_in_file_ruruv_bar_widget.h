#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace orvane {

class FindController;

// The find bar of the editor header, driving one editor's find controller:
// the query field, "Aa", the counter, previous and next, and close.
class FindInFileRuruvBarWidget : public QWidget {
    Q_OBJECT
public:
    // The controller outlives the bar: the host removes the bar first.
    explicit FindInFileRuruvBarWidget(FindController *controller, QWidget *parent = nullptr);
    ~FindInFileRuruvBarWidget() override;

    FindController *findController() const { return m_controller; }
    QLineEdit *findField() const { return m_field; }
    QToolButton *caseChip() const { return m_caseChip; }
    QLabel *counter() const { return m_counter; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *closeButton() const { return m_close; }

    // "3 of 12"; "No results" without matches.
    static QString counterText(int currentIndex, int matchCount);

protected:
    // Enter and F3 go to the next match, with Shift to the previous one.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void syncFieldFromState();

    FindController *m_controller;
    int m_listenerId = 0;
    int m_fieldListenerId = 0;
    QLineEdit *m_field = nullptr;
    QToolButton *m_caseChip = nullptr;
    QLabel *m_counter = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace orvane
