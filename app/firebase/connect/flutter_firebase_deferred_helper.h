#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

namespace orvane {

// The Firebase code regions of a generated Flutter project: the lines between
// the region markers stay line comments until the app has real FlutterFire
// options, and are switched back on once it has.
class FlutterFirebaseDeferredHelper {
public:
    using Transform = std::function<QString(const QString &)>;

    static inline const QString regionStart = QStringLiteral("// orvane:firebase-start");
    static inline const QString regionEnd = QStringLiteral("// orvane:firebase-end");
    static inline const QString linePrefix = QStringLiteral("// orvane:firebase-off | ");

    // Files changed: regions on when the options are there, else off.
    static QCoro::Task<int> syncToLocalLink(QString projectRoot);
    static bool hasFlutterFireOptions(const QString &projectRoot);
    static QCoro::Task<int> commentUntilConnected(QString projectRoot);
    static QCoro::Task<int> uncommentAfterConnected(QString projectRoot);
    static QString commentRegions(const QString &text);
    static QString uncommentRegions(const QString &text);
    static QCoro::Task<int> _rewriteMarkedDart(QString projectRoot, Transform transform);
    static QCoro::Task<int> _rewriteMarkedDartVirtual(QString projectRoot, Transform transform);

private:
    static QString rewriteRegions(const QString &text, const std::function<QString(const QString &)> &line);
};

} // namespace orvane
