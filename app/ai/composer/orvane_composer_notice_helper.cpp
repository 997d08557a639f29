#include "app/ai/composer/orvane_composer_notice_helper.h"

#include "app/ui/orvane_scaffold_messenger.h"

#include <QRegularExpression>

namespace orvane {

QString OrvaneComposerNoticeHelper::_sanitizeForUser(const QString &message)
{
    // Internal support codes and pointers to the support desk mean nothing
    // in a short notice; the user gets the generic failure instead.
    static const QRegularExpression supportCode(QStringLiteral(R"(\b4565\d\b)"));
    if (message.contains(QLatin1String("contact orvane support"), Qt::CaseInsensitive) ||
        supportCode.match(message).hasMatch())
        return genericFailureMessage;
    return message;
}

void OrvaneComposerNoticeHelper::showSnackBar(QWidget *context, const QString &message)
{
    const QString text = _sanitizeForUser(message.trimmed());
    if (text.isEmpty() || !context)
        return;
    OrvaneScaffoldMessenger *host = OrvaneScaffoldMessenger::of(context);
    if (!host)
        return;
    // A newer notice replaces the one on screen instead of waiting for it.
    host->hideCurrentSnackBar();
    SnackBarRequest request;
    request.content = text;
    request.contentMaxLines = maxLines;
    request.margin = QMargins(8, 0, 8, 8);
    request.behavior = SnackBarBehavior::Floating;
    request.durationMs = displayMs;
    host->showSnackBar(request);
}

} // namespace orvane
