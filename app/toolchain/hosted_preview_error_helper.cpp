#include "app/toolchain/hosted_preview_error_helper.h"

#include "app/core/errors.h"

#include <QStringList>

namespace orvane {

namespace {

QString hostedPreviewDetail(QString text)
{
    text = text.trimmed();
    for (const QLatin1String prefix : {QLatin1String("Bad state: "), QLatin1String("workspace_web_build:")}) {
        if (text.startsWith(prefix))
            text = text.mid(prefix.size()).trimmed();
    }
    return text;
}

// What follows the code ("build_failed: lib/main.dart:3: Error: ...").
QString hostedPreviewAfterCode(const QString &detail, const QLatin1String code)
{
    const qsizetype at = detail.indexOf(code);
    QString rest = detail.mid(at + code.size());
    while (!rest.isEmpty() && (rest.front() == QLatin1Char(':') || rest.front().isSpace()))
        rest.remove(0, 1);
    return rest.trimmed();
}

bool hostedPreviewIsOutOfMemory(const QString &lower)
{
    return lower.contains(QLatin1String("out_of_memory")) || lower.contains(QLatin1String("out of memory")) ||
           lower.contains(QLatin1String("oomkilled"));
}

bool hostedPreviewSdkNotReady(const QString &lower)
{
    return lower.contains(QLatin1String("flutter_sdk_incomplete")) || lower.contains(QLatin1String("sdk_not_ready")) ||
           lower.contains(QLatin1String("sdk is not ready")) || lower.contains(QLatin1String("sdk is still being prepared"));
}

bool hostedPreviewIsTransport(const QString &detail)
{
    static const QStringList markers{QStringLiteral("SocketException"),     QStringLiteral("TimeoutException"),
                                     QStringLiteral("HandshakeException"),  QStringLiteral("ClientException"),
                                     QStringLiteral("failed host lookup"),  QStringLiteral("Connection refused"),
                                     QStringLiteral("Connection reset"),    QStringLiteral("Connection closed"),
                                     QStringLiteral("workspace_gateway_unreachable")};
    for (const QString &marker : markers) {
        if (detail.contains(marker, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString HostedPreviewErrorHelper::userMessage(const std::exception_ptr &error) { return userMessage(errorText(error)); }

QString HostedPreviewErrorHelper::userMessage(const QString &errorText)
{
    static const QString sdkSentence = QStringLiteral("The workspace Flutter SDK is still being prepared. Press Play to retry.");
    const QString detail = hostedPreviewDetail(errorText);
    const QString lower = detail.toLower();
    if (hostedPreviewIsOutOfMemory(lower))
        return outOfMemoryMessage;
    if (detail.contains(QLatin1String("pub_get_failed"))) {
        if (hostedPreviewSdkNotReady(lower))
            return sdkSentence;
        const QString rest = hostedPreviewAfterCode(detail, QLatin1String("pub_get_failed"));
        return rest.isEmpty() ? QStringLiteral("Could not fetch Dart packages. Press Play to retry.") : rest;
    }
    if (detail.contains(QLatin1String("build_failed"))) {
        const QString rest = hostedPreviewAfterCode(detail, QLatin1String("build_failed"));
        return rest.isEmpty() ? QStringLiteral("Could not compile the web preview. Press Play to retry.") : rest;
    }
    if (hostedPreviewSdkNotReady(lower))
        return sdkSentence;
    if (detail.contains(QLatin1String("_orvane/locks")))
        return QStringLiteral("The cloud workspace could not prepare Flutter. Press Play to retry.");
    if (detail.contains(QLatin1String("not_flutter")))
        return QStringLiteral("This project has no pubspec.yaml, so web preview cannot run.");
    if (detail.contains(QLatin1String("hosted web build")))
        return QStringLiteral("The preview took too long. Press Play to retry.");
    if (hostedPreviewIsTransport(detail))
        return QStringLiteral("The cloud workspace is not reachable. Press Play to retry.");
    return detail.isEmpty() ? QStringLiteral("Could not build the hosted web preview.") : detail;
}

QString HostedPreviewErrorHelper::agentFixPrompt(const std::exception_ptr &error)
{
    return agentFixPrompt(errorText(error));
}

QString HostedPreviewErrorHelper::agentFixPrompt(const QString &errorText)
{
    const QString detail = hostedPreviewDetail(errorText);
    if (!detail.contains(QLatin1String("build_failed")) || !detail.contains(QLatin1String("Error:")) ||
        hostedPreviewSdkNotReady(detail.toLower()) || hostedPreviewIsTransport(detail))
        return QString();
    const QString details = hostedPreviewAfterCode(detail, QLatin1String("build_failed"));
    return QStringLiteral("The web preview failed to compile. Fix these errors so the project builds.\n\n") +
           details.left(4000);
}

} // namespace orvane
