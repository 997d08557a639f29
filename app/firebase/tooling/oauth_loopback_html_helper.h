#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

class LoopbackResponder;

enum class OAuthLoopbackPageTone { success, cancelled, error };

enum class OAuthLoopbackProvider { firebase, google, figma };

// The page a browser tab gets at the end of a loopback OAuth sign-in, the
// same for every provider (Firebase tools, the accounts' Google sign-in,
// Figma). The title and message are escaped; labels and marks are ours.
class OAuthLoopbackHtmlHelper {
public:
    static QString providerLabel(OAuthLoopbackProvider provider);
    // Answers 200 with the page as UTF-8 HTML and closes the response.
    static void respond(LoopbackResponder &responder, const QString &message, OAuthLoopbackProvider provider,
                        const QString &title, OAuthLoopbackPageTone tone = OAuthLoopbackPageTone::success);
    static QString page(const QString &message, OAuthLoopbackProvider provider, const QString &title,
                        OAuthLoopbackPageTone tone);
    // & < > and the double quote; a single quote stays as it is.
    static QString escapeHtml(const QString &text);
};

} // namespace orvane
