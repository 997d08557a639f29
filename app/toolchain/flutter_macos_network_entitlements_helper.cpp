#include "app/toolchain/flutter_macos_network_entitlements_helper.h"

#include "app/core/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

bool FlutterMacosNetworkEntitlementsHelper::ensureOutboundNetwork(const QString &folder)
{
    static const QString key = QStringLiteral("com.apple.security.network.client");
    bool added = false;
    for (const QString &name : {QStringLiteral("DebugProfile.entitlements"), QStringLiteral("Release.entitlements")}) {
        const QString path = folder + QStringLiteral("/macos/Runner/") + name;
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink())
            continue;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(in.readAll());
        in.close();
        if (text.contains(key))
            continue;
        const qsizetype dictEnd = text.lastIndexOf(QStringLiteral("</dict>"));
        if (dictEnd < 0)
            continue;
        text.insert(dictEnd, QStringLiteral("\t<key>") + key + QStringLiteral("</key>\n\t<true/>\n"));
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
            log(QStringLiteral("FlutterMacosNetworkEntitlementsHelper: could not write ") + path);
            continue;
        }
        added = true;
    }
    return added;
}

} // namespace orvane
