/*
 * Patches the two macOS entitlements files of a project as plain text, without a plist parser.
 * ensureOutboundNetwork passes each file through insertClientEntitlement and writes it back only
 * when the text has changed, so a second run writes nothing. A failure on one file is logged and
 * does not stop the other.
 */
#include "app/toolchain/flutter_macos_network_entitlements_helper.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvane {

bool FlutterMacosNetworkEntitlementsHelper::hasOutboundNetwork(const QString &text)
{
    return text.contains(clientEntitlement);
}

QString FlutterMacosNetworkEntitlementsHelper::insertClientEntitlement(const QString &text)
{
    // The last closing dict tag belongs to the outermost dict, while a nested one would close
    // earlier. The new key therefore becomes the final entry of the top level.
    const qsizetype dictEnd = text.lastIndexOf(QStringLiteral("</dict>"));
    if (hasOutboundNetwork(text) || dictEnd < 0)
        return text;
    return QString(text).insert(dictEnd, QStringLiteral("\t<key>") + clientEntitlement + QStringLiteral("</key>\n\t<true/>\n"));
}

bool FlutterMacosNetworkEntitlementsHelper::ensureOutboundNetwork(const QString &folder)
{
    const QString root = QDir::fromNativeSeparators(folder);
    bool added = false;
    for (const QString &name : {QStringLiteral("DebugProfile.entitlements"), QStringLiteral("Release.entitlements")}) {
        const QString path = root + QStringLiteral("/macos/Runner/") + name;
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink())
            continue;
        try {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                throw OrvaneError(OrvaneError::Kind::FileSystem, in.errorString());
            const QString text = QString::fromUtf8(in.readAll());
            in.close();
            const QString patched = insertClientEntitlement(text);
            // Leaving here also keeps added false, so the caller hears of real changes only.
            if (patched == text)
                continue;
            writeFileAtomically(path, patched.toUtf8());
            added = true;
        } catch (...) {
            log(QStringLiteral("FlutterMacosNetworkEntitlementsHelper: skip ") + path + QStringLiteral(" — ") +
                errorText(std::current_exception()));
        }
    }
    if (added)
        log(QStringLiteral("FlutterMacosNetworkEntitlementsHelper: added ") + clientEntitlement + QStringLiteral(" at ") +
            root);
    return added;
}

} // namespace orvane
