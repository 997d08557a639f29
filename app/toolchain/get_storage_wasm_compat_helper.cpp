#include "app/toolchain/get_storage_wasm_compat_helper.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace orvane {
namespace {

const QString kVendoredGetStorageBlock = QStringLiteral("  get_storage:\n    path: packages/get_storage\n");

qsizetype getStorageLeadingBlanks(const QString &line)
{
    qsizetype count = 0;
    while (count < line.size() && (line.at(count) == QLatin1Char(' ') || line.at(count) == QLatin1Char('\t')))
        ++count;
    return count;
}

// A "get_storage:" key of another form (a git source, another path) with its
// deeper-indented lines, or none. Inserting a second key would make the
// manifest invalid.
std::optional<QString> replaceGetStorageBlock(const QString &pubspec)
{
    static const QRegularExpression entry(QStringLiteral("^[ \\t]+get_storage:[ \\t]*$"));
    QStringList lines = pubspec.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!entry.match(lines.at(i)).hasMatch())
            continue;
        const qsizetype indent = getStorageLeadingBlanks(lines.at(i));
        qsizetype end = i + 1;
        while (end < lines.size() && !lines.at(end).trimmed().isEmpty() && getStorageLeadingBlanks(lines.at(end)) > indent)
            ++end;
        lines.remove(i, end - i);
        lines.insert(i, kVendoredGetStorageBlock.chopped(1));
        return lines.join(QLatin1Char('\n'));
    }
    return std::nullopt;
}

} // namespace

bool GetStorageWasmCompatHelper::usesVendoredPath(const QString &pubspec)
{
    static const QRegularExpression vendored(QStringLiteral("get_storage:\\s*\\n[ \\t]+path:[ \\t]*packages/get_storage"));
    return vendored.match(pubspec).hasMatch();
}

bool GetStorageWasmCompatHelper::htmlUsesDartHtml(const QString &source)
{
    return source.contains(QLatin1String("import 'dart:html'")) || source.contains(QLatin1String("import \"dart:html\""));
}

QString GetStorageWasmCompatHelper::rewritePubspec(const QString &pubspec)
{
    if (usesVendoredPath(pubspec))
        return pubspec;
    static const QRegularExpression pinned(QStringLiteral("^[ \\t]*get_storage:[ \\t]*\\S+[ \\t]*$"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch pinnedMatch = pinned.match(pubspec);
    if (pinnedMatch.hasMatch())
        return QString(pubspec).replace(pinnedMatch.capturedStart(), pinnedMatch.capturedLength(),
                                        kVendoredGetStorageBlock.chopped(1));
    if (const std::optional<QString> replaced = replaceGetStorageBlock(pubspec))
        return *replaced;
    const auto insertAt = [&pubspec](qsizetype at) {
        return pubspec.left(at) + QLatin1Char('\n') + kVendoredGetStorageBlock + pubspec.mid(at);
    };
    const qsizetype firebase = pubspec.indexOf(QStringLiteral("\n  # FireBase"));
    if (firebase >= 0)
        return insertAt(firebase);
    static const QRegularExpression riverpod(QStringLiteral("^(  flutter_riverpod: [^\\n]+)$"),
                                             QRegularExpression::MultilineOption);
    const QRegularExpressionMatch riverpodMatch = riverpod.match(pubspec);
    if (riverpodMatch.hasMatch())
        return pubspec.left(riverpodMatch.capturedEnd(1)) + QLatin1Char('\n') + kVendoredGetStorageBlock.chopped(1) +
               pubspec.mid(riverpodMatch.capturedEnd(1));
    const qsizetype devDependencies = pubspec.indexOf(QStringLiteral("\ndev_dependencies:"));
    if (devDependencies >= 0)
        return insertAt(devDependencies);
    return pubspec + QLatin1Char('\n') + kVendoredGetStorageBlock;
}

} // namespace orvane
