#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

enum class OAuthLoopbackPageTone { success, cancelled, error };

// The page a browser tab gets from a loopback OAuth listener. Every text is
// HTML-escaped.
class OAuthLoopbackPage {
public:
    static QByteArray render(const QString &message, const QString &provider, const QString &title,
                             OAuthLoopbackPageTone tone);
};

} // namespace orvane
