#include "app/ai/model/ai_project_records.h"

#include <QRegularExpression>

namespace orvane {

nlohmann::ordered_json OrvaneStackMetaModel::toStableJson() const
{
    nlohmann::ordered_json json;
    json["projectTypeId"] = projectTypeId.toStdString();
    json["stack"] = stack.toStdString();
    json["verifyCommand"] = verifyCommand.toStdString();
    if (webFlavor)
        json["webFlavor"] = webFlavor->toStdString();
    return json;
}

AnalyzerDiagnosticModel AnalyzerDiagnosticModel::fromAnalyzeLine(const QString &line)
{
    QStringList parts = line.split(QStringLiteral("•"));
    for (QString &part : parts)
        part = part.trimmed();
    AnalyzerDiagnosticModel diagnostic;
    if (parts.size() < 3) {
        diagnostic.message = line.trimmed();
        return diagnostic;
    }
    diagnostic.severity = parts[0].toLower();
    diagnostic.message = parts.mid(2).join(QStringLiteral(" • "));
    static const QRegularExpression location(QStringLiteral("^(.+):(\\d+):(\\d+)\\z"));
    const auto match = location.match(parts[1]);
    if (match.hasMatch()) {
        diagnostic.file = match.captured(1);
        // A number too long for an integer counts as 0 (unknown).
        bool ok = false;
        diagnostic.line = match.captured(2).toLongLong(&ok);
        if (!ok)
            diagnostic.line = 0;
        diagnostic.column = match.captured(3).toLongLong(&ok);
        if (!ok)
            diagnostic.column = 0;
    } else {
        diagnostic.file = parts[1];
    }
    return diagnostic;
}

QStringList AiReferenceLookupResult::acceptanceHints() const
{
    QStringList hints;
    for (const AiReferenceRepoFindings &finding : findings) {
        if (finding.fileHits.isEmpty() && finding.dependencyHits.isEmpty())
            continue;
        const QString joined = (finding.dependencyHits + finding.fileHits.mid(0, 2)).mid(0, 3).join(QStringLiteral("; "));
        if (!joined.isEmpty())
            hints << QStringLiteral("Mirror verified reference pattern from ") + finding.repo +
                         QStringLiteral(": ") + joined;
    }
    return hints;
}

QStringList AiReferenceLookupResult::preferredTodos() const
{
    if (needsClarification) {
        QStringList names;
        for (const AiReferenceMention &mention : mentions) {
            if (!names.contains(mention.name))
                names << mention.name;
        }
        return {QStringLiteral("Confirm which pattern to mirror from ") + names.join(QStringLiteral(", "))};
    }
    QStringList todos;
    for (const AiReferenceRepoFindings &finding : findings) {
        if (!finding.fileHits.isEmpty() || !finding.dependencyHits.isEmpty()) {
            QString todo = QStringLiteral("Mirror verified pattern from ") + finding.repo;
            if (!finding.dependencyHits.isEmpty())
                todo += QStringLiteral(": ") + finding.dependencyHits.constFirst();
            todos << todo;
        } else if (!finding.missingTerms.isEmpty()) {
            todos << QStringLiteral("Verify reference: search ") + finding.repo + QStringLiteral(" for ") +
                         finding.missingTerms.join(QStringLiteral(", "));
        }
    }
    return todos.mid(0, 3);
}

} // namespace orvane
