#pragma once

#include <QList>
#include <QRgb>
#include <QString>

class QLabel;
class QWidget;

namespace orvane {

class OrvaneButton;

// The controls every publish page draws alike.
OrvaneButton *publishFilledButton(const QString &text, QWidget *parent);
OrvaneButton *publishOutlinedButton(const QString &text, QWidget *parent);
// A borderless button in the given colour (red for destructive ones).
OrvaneButton *publishTextButton(const QString &text, QWidget *parent, QRgb color);
// A rounded square holding one icon in the accent colour.
QLabel *publishIconTile(const QString &icon, QWidget *parent, int size = 36);
// A thin line between rows.
QWidget *publishDivider(QWidget *parent);
// What names the control holding the keyboard inside `root` (empty for
// none), and puts the keyboard back on the control of that name after a
// redraw replaced it.
QString publishFocusKey(const QWidget *root);
void publishRestoreFocus(QWidget *root, const QString &key);
// The controls inside `root` that take the keyboard by Tab, in creation
// order; and a Tab order through `widgets` as listed, for parts a redraw
// made after the controls around them.
QList<QWidget *> publishTabStops(const QWidget *root);
void publishChainTabs(const QList<QWidget *> &widgets);
// Shows `text` in the snack bar of the window `context` belongs to.
void publishSnackBar(const QWidget *context, const QString &text);

inline constexpr QRgb publishGreen = 0xFF22C55E;

} // namespace orvane
