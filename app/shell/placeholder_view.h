#pragma once

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace orvane {

class OrvaneToolbarBackBar;

// Stands in for a screen whose area is not built yet, so that every route of
// the table leads somewhere visible and navigation can be exercised end to end.
// Its window bar carries the toolbar's back button to the screen below.
class PlaceholderView : public QWidget {
    Q_OBJECT
public:
    PlaceholderView(const QString &routeName, const QString &title, QWidget *parent = nullptr);

    QString routeName() const { return m_routeName; }
    QString title() const { return m_title; }
    OrvaneToolbarBackBar *backBar() const { return m_backBar; }
    // Centred under the heading and its note.
    void addBelowNote(QWidget *widget);
    // Along the right edge, under the window bar, full height.
    void addSidePanel(QWidget *widget);

protected:
    // Escape goes back as the toolbar's button does.
    void keyPressEvent(QKeyEvent *event) override;
    // The way back holds the keyboard, so Escape and Enter reach the page.
    void showEvent(QShowEvent *event) override;

private:
    QString m_routeName;
    QString m_title;
    OrvaneToolbarBackBar *m_backBar;
    QVBoxLayout *m_column;
    QHBoxLayout *m_row;
};

} // namespace orvane
