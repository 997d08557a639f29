/*
 * Renders a small stand-alone sign-in result page as bytes, passing the provider, title and
 * message through htmlEscape and using the tone only to colour the heading.
 */
#include "app/firebase/tooling/oauth_loopback_page.h"

#include "app/platform/loopback_http_server.h"

namespace orvane {

QByteArray OAuthLoopbackPage::render(const QString &message, const QString &provider, const QString &title,
                                     OAuthLoopbackPageTone tone)
{
    // Success and cancelled are tested by name, and what remains takes the last colour. These are
    // fixed literals, which is why the accent goes into the style sheet unescaped.
    const char *accent = tone == OAuthLoopbackPageTone::success     ? "#3FB950"
                         : tone == OAuthLoopbackPageTone::cancelled ? "#D29922"
                                                                    : "#F85149";
    QByteArray html = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
    html += htmlEscape(title) + "</title><style>body{background:#0D1117;color:#E6EDF3;font-family:sans-serif;"
                                "display:flex;align-items:center;justify-content:center;height:100vh;margin:0}"
                                "main{max-width:480px;text-align:center}h1{color:";
    html += accent;
    html += "}</style></head><body><main><p>" + htmlEscape(provider) + "</p><h1>" + htmlEscape(title) + "</h1><p>" +
            htmlEscape(message) + "</p></main></body></html>";
    return html;
}

} // namespace orvane
