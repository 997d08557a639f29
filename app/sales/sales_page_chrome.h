#pragma once

#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace orvane {

// What the sales and user-administration pages share around their content:
// the page background, the sub-page toolbar over one scrolling column at
// most 1040 pixels wide, and snack bars through the window's messenger.
class SalesPageChrome {
public:
    static void paintBackground(QWidget *page);
    // Adds the toolbar (its back button pops the page) and the scrolling
    // column to `column`; answers the column's own layout.
    static QVBoxLayout *addScrollingBody(QWidget *page, QWidget *content, QVBoxLayout *column);
    static void showSnackBar(QWidget *from, const QString &text);
    // The red line under a page's header that says why its figures are missing.
    static void addErrorLine(QVBoxLayout *page, const QString &text);
};

} // namespace orvane
