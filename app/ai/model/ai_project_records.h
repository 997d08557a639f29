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

// A repository that an outgoing message names, with its folder when found.
struct AiReferenceMention {
    // Lower case, one of the known repository names.
    QString name;
    std::optional<QString> root;
    bool found = false;

    friend bool operator==(const AiReferenceMention &, const AiReferenceMention &) = default;
};

// What the scan of one named repository verified on disk.
struct AiReferenceRepoFindings {
    QString repo;
    // At most 12: a relative path, then " — " and the matching line when any.
    QStringList fileHits;
    QStringList dependencyHits;
    // At most 6 other dependencies that look like what the user meant.
    QStringList alternatives;
    QStringList missingTerms;

    bool hasVerifiedPattern() const { return !fileHits.isEmpty() || !dependencyHits.isEmpty(); }

    friend bool operator==(const AiReferenceRepoFindings &, const AiReferenceRepoFindings &) = default;
};

// The reference lookup made for an outgoing message.
struct AiReferenceLookupResult {
    QList<AiReferenceMention> mentions;
    QList<AiReferenceRepoFindings> findings;
    QStringList localAnchors;
    bool needsClarification = false;
    QString promptSection;
    // The question asked before any work, and the reply that carries it.
    std::optional<QString> clarificationPrompt;
    std::optional<QString> clarificationMarkup;

    bool isEmpty() const { return mentions.isEmpty(); }
    QStringList acceptanceHints() const;
    // At most 3.
    QStringList preferredTodos() const;

    friend bool operator==(const AiReferenceLookupResult &, const AiReferenceLookupResult &) = default;
};

} // namespace orvane
