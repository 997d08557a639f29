#pragma once

#include <QString>

class QWidget;

namespace orvane {

// Tells the user that a file they asked to open is not there. The same path
// is announced once within two seconds, however many views ask.
class IdeMissingFileNoticeHelper {
public:
    static constexpr qint64 kRepeatWindowMs = 2000;

    // "main.dart doesn't exist.", or "File doesn't exist." without a name.
    static QString messageFor(const QString &path);
    // Shows the notice on the snack-bar host above `context`; nothing is
    // shown (and nothing fails) without one.
    static void show(QWidget *context, const QString &path);
    // Forgets the last announcement (tests).
    static void resetForTest();
};

} // namespace orvane
