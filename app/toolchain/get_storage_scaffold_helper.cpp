#include "app/toolchain/get_storage_scaffold_helper.h"

#include "app/core/errors.h"

#include <QFile>
#include <QRegularExpression>

namespace orvane {

bool GetStorageScaffoldHelper::isWebUnsafe(const QString &text)
{
    static const QRegularExpression lateBox(QStringLiteral("\\blate\\s+GetStorage\\b"));
    static const QRegularExpression documentsLookup(QStringLiteral("getApplicationDocumentsDirectory\\s*\\("));
    static const QRegularExpression webBranch(QStringLiteral("\\bkIsWeb\\b"));
    static const QRegularExpression bindCall(QStringLiteral("_bindBoxes\\s*\\("));
    if (!text.contains(QLatin1String("class GetStorageHelper")))
        return false;
    if (lateBox.match(text).hasMatch())
        return true;
    if (!documentsLookup.match(text).hasMatch())
        return false;
    return !webBranch.match(text).hasMatch() || !bindCall.match(text).hasMatch();
}

QString GetStorageScaffoldHelper::canonicalText()
{
    QFile file(QStringLiteral(":/assets/scaffold/get_storage_helper.dart.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("the canonical storage class is not in the program"));
    return QString::fromUtf8(file.readAll());
}

QString GetStorageScaffoldHelper::rewriteWebSafe(const QString &text)
{
    if (!isWebUnsafe(text))
        return text;
    const QString canonical = canonicalText();
    const qsizetype appPart = text.indexOf(appSpecificMarker);
    if (appPart < 0)
        return canonical;
    return canonical.left(canonical.indexOf(appSpecificMarker)) + text.mid(appPart);
}

} // namespace orvane
