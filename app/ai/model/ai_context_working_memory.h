#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orvane {

// One file touch: the path, the tool that made it and what was done.
struct AiContextLastTouch {
    QString path;
    QString tool;
    QString detail;

    // "detail" only when it is not blank.
    QVariantMap toMap() const;
    static AiContextLastTouch fromMap(const QVariantMap &map);
    // "lib/a.dart — renamed x", "lib/a.dart (edit)", "lib/a.dart"; empty without a path.
    QString formatLine() const;

    friend bool operator==(const AiContextLastTouch &, const AiContextLastTouch &) = default;
};

// The compact memory of a chat, stored with the chat session and turned into
// a prompt section for the next turn.
struct AiContextWorkingMemory {
    QString activeGoal;
    QStringList editedPaths;
    QList<AiContextLastTouch> lastTouches;
    QStringList facts;
    QStringList constraints;
    QStringList composerTargets;
    QString openFilePath;
    // Milliseconds since the epoch; 0 when unknown.
    qint64 updatedAtMs = 0;

    // Only the parts that are not empty.
    QVariantMap toMap() const;
    // Lists read trimmed, without empty items and repeats; touches without a
    // path or repeating an earlier path and detail are dropped.
    static AiContextWorkingMemory fromMap(const QVariantMap &map);
    bool isEmpty() const;

    friend bool operator==(const AiContextWorkingMemory &, const AiContextWorkingMemory &) = default;
};

} // namespace orvane
