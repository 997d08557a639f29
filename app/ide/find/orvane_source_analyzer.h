#pragma once

#include "app/toolchain/code_issue.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

struct OrvaneSourceAnalyzeIsolateArgs {
    QString path;
    QString content;
};

// The in-process checks; pure, so they may run on a background worker.
QList<CodeIssue> orvaneSourceAnalyzePureOnIsolate(const OrvaneSourceAnalyzeIsolateArgs &args);

// Checks one source file for syntax problems, chosen by its ending:
// JavaScript through `node --check`, Dart, CSS, HTML, JSON and YAML inside
// the program, anything else (TypeScript, JSX included) not at all.
class OrvaneSourceAnalyzer {
public:
    static constexpr qint64 kNodeCheckTimeoutMs = 5000;

    // Sorted by line, then column.
    QCoro::Task<QList<CodeIssue>> analyze(QString path, QString content) const;

    static QList<CodeIssue> analyzeDart(const QString &content);
    static QList<CodeIssue> analyzeCss(const QString &content);
    static QList<CodeIssue> analyzeHtml(const QString &content);
    static QList<CodeIssue> analyzeJson(const QString &content);
    static QList<CodeIssue> analyzeYaml(const QString &content);

    // Framework directives the parser does not know are blanked, keeping
    // every other character (line breaks included) where it was, so that
    // positions in the prepared text are positions in the file.
    static QString preprocessCssForParser(const QString &content);

    static int _lineForOffset(const QString &text, std::optional<qint64> offset);
    static int _columnForOffset(const QString &text, std::optional<qint64> offset);

    // The `node` lookup is made once per process; tests start afresh.
    static void resetNodeLookupForTest();
    static int nodeLookupCountForTest();

private:
    static QCoro::Task<QList<CodeIssue>> _analyzeJavaScript(QString path, QString content);
    static QCoro::Task<std::optional<QString>> _nodeExecutable();
};

} // namespace orvane
