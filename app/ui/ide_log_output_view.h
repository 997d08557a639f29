#pragma once

#include "app/ui/ide_log_line_classifier.h"
#include "app/ui/theme_values.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace orvane {

class OrvaneSelectionArea;

// Command or build output as a monospace log: sections split at blank
// lines, a coloured gutter mark and text colour per line by what it says,
// and the colour and weight sequences of command-line tools honoured. It
// sizes itself to its content; the caller's area scrolls. Text can be
// selected across lines and copied.
class IdeLogOutputView : public QWidget {
    Q_OBJECT
public:
    IdeLogOutputView(const QString &text, const QString &emptyText, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setEmptyText(const QString &emptyText);
    QString text() const { return m_text; }

    // Non-blank lines grouped by the blank lines between them.
    static QList<QStringList> splitSections(const QStringList &lines);
    // family "monospace", window-scaled size 11, 0xCCD5D2D0, line height 1.45.
    static TextStyleSpec monoStyle(const QWidget *context);
    // The line's base style: the mono style recoloured by its kind.
    static TextStyleSpec lineStyle(const TextStyleSpec &mono, IdeLogLineKind kind);

    bool isShowingEmptyText() const { return m_emptyLabel != nullptr; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QList<QLabel *> lineLabels() const { return m_lineLabels; }
    QList<IdeLogLineKind> lineKinds() const { return m_lineKinds; }
    int sectionCount() const { return m_sectionCount; }
    int dividerCount() const { return m_dividerCount; }
    OrvaneSelectionArea *selectionArea() const { return m_selection; }

private:
    void rebuild();
    QWidget *buildSection(const QStringList &lines, bool showDivider, const TextStyleSpec &mono);

    QString m_text;
    QString m_emptyText;
    QWidget *m_body = nullptr;
    QLabel *m_emptyLabel = nullptr;
    OrvaneSelectionArea *m_selection = nullptr;
    QList<QLabel *> m_lineLabels;
    QList<IdeLogLineKind> m_lineKinds;
    int m_sectionCount = 0;
    int m_dividerCount = 0;
};

} // namespace orvane
