#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace orvane {

// The stack metadata written to ".orvane/stack-meta.json" in a local project.
struct OrvaneStackMetaModel {
    QString projectTypeId;
    // "web", "flutter_game" or "flutter_app".
    QString stack;
    QString verifyCommand;
    // Web stacks only: "next" or "static".
    std::optional<QString> webFlavor;

    // Keys in their fixed order, "webFlavor" only when set; the file is this
    // JSON followed by a line feed.
    nlohmann::ordered_json toStableJson() const;
    nlohmann::ordered_json toJson() const { return toStableJson(); }

    friend bool operator==(const OrvaneStackMetaModel &, const OrvaneStackMetaModel &) = default;
};

// One line of the project check.
struct AnalyzerDiagnosticModel {
    QString file;
    qint64 line = 0;
    qint64 column = 0;
    QString message;
    // "error", "warning" or "info".
    QString severity = QStringLiteral("info");

    // "<severity> • <file>:<line>:<column> • <message>"; lines of another
    // shape keep what they can.
    static AnalyzerDiagnosticModel fromAnalyzeLine(const QString &line);
    bool isError() const { return severity == QLatin1String("error"); }
    bool isWarning() const { return severity == QLatin1String("warning"); }

    friend bool operator==(const AnalyzerDiagnosticModel &, const AnalyzerDiagnosticModel &) = default;
};

// The reference lookup made for an outgoing message.
struct AiReferenceLookupResult {
    struct Mention {
        QString name;
        friend bool operator==(const Mention &, const Mention &) = default;
    };
    struct RepoFinding {
        QString repository;
        // At most 12.
        QStringList matchingLines;
        QStringList matchedDependencies;
        // At most 6.
        QStringList otherDependencies;
        QStringList missingTerms;
        friend bool operator==(const RepoFinding &, const RepoFinding &) = default;
    };

    QList<Mention> mentions;
    QList<RepoFinding> repoFindings;
    QStringList localAnchors;
    bool needsClarification = false;
    QString promptSection;
    std::optional<QString> clarificationQuestion;
    std::optional<QString> clarificationDetail;

    bool isEmpty() const { return mentions.isEmpty(); }
    QStringList acceptanceHints() const;
    // At most 3.
    QStringList preferredTodos() const;

    friend bool operator==(const AiReferenceLookupResult &, const AiReferenceLookupResult &) = default;
};

} // namespace orvane
