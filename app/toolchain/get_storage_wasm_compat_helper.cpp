#include "app/toolchain/get_storage_wasm_compat_helper.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {
namespace {

qsizetype getStorageLeadingBlanks(const QString &line)
{
    qsizetype count = 0;
    while (count < line.size() && (line.at(count) == QLatin1Char(' ') || line.at(count) == QLatin1Char('\t')))
        ++count;
    return count;
}

} // namespace

QString GetStorageWasmCompatHelper::rewritePubspec(const QString &pubspec)
{
    static const QRegularExpression alreadyLocal(
        QStringLiteral("^[ \\t]*get_storage:[ \\t]*\\r?\\n[ \\t]+path:[ \\t]*[\"']?packages/get_storage/?[\"']?[ \\t]*\\r?$"),
        QRegularExpression::MultilineOption);
    if (alreadyLocal.match(pubspec).hasMatch())
        return pubspec;

    const QString pathForm = QStringLiteral("  get_storage:\n    path: packages/get_storage");
    QStringList lines = pubspec.split(QLatin1Char('\n'));
    static const QRegularExpression entry(QStringLiteral("^[ \\t]+get_storage:(.*)$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!entry.match(lines.at(i)).hasMatch())
            continue;
        // The entry and the deeper-indented lines of a block form (a
        // different path, a git source) give way to the local path.
        const qsizetype indent = getStorageLeadingBlanks(lines.at(i));
        qsizetype end = i + 1;
        while (end < lines.size() && !lines.at(end).trimmed().isEmpty() &&
               getStorageLeadingBlanks(lines.at(end)) > indent)
            ++end;
        lines.remove(i, end - i);
        lines.insert(i, pathForm);
        return lines.join(QLatin1Char('\n'));
    }

    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == QLatin1String("# FireBase") && lines.at(i).startsWith(QLatin1String("  #"))) {
            lines.insert(i, pathForm);
            return lines.join(QLatin1Char('\n'));
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().startsWith(QLatin1String("flutter_riverpod:"))) {
            lines.insert(i + 1, pathForm);
            return lines.join(QLatin1Char('\n'));
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1String("dev_dependencies:"))) {
            lines.insert(i, pathForm);
            return lines.join(QLatin1Char('\n'));
        }
    }
    QString result = pubspec;
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('\n')))
        result += QLatin1Char('\n');
    return result + pathForm + QLatin1Char('\n');
}

} // namespace orvane
