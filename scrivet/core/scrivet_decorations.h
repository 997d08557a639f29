#pragma once

#include "scrivet/core/editor_selection.h"

#include <QColor>
#include <QString>

namespace orvane {

// Marks the view paints over or beside lines without changing the text.
// Lines count from 0; start and end lines are inclusive.

enum class LineDecorationType { background };
enum class GutterDecorationType { colorBar };

struct LineDecoration {
    QString id;
    qint64 startLine = 0;
    qint64 endLine = 0;
    LineDecorationType type = LineDecorationType::background;
    QColor color;
    double priority = 0;

    // Identity only: the same mark over the same lines, whatever its colour.
    friend bool operator==(const LineDecoration &a, const LineDecoration &b)
    {
        return a.id == b.id && a.startLine == b.startLine && a.endLine == b.endLine;
    }
};

struct GutterDecoration {
    QString id;
    qint64 startLine = 0;
    qint64 endLine = 0;
    GutterDecorationType type = GutterDecorationType::colorBar;
    QColor color;
    double priority = 0;

    friend bool operator==(const GutterDecoration &a, const GutterDecoration &b)
    {
        return a.id == b.id && a.startLine == b.startLine && a.endLine == b.endLine;
    }
};

struct DecorationTextStyle {
    QColor color;
    friend bool operator==(const DecorationTextStyle &, const DecorationTextStyle &) = default;
};

// Baseline lines missing from the text, drawn after `afterLine` (-1: before
// the first line); `content` holds them joined with "\n".
struct VirtualRemovedBlock {
    qint64 afterLine = -1;
    QString content;
    QColor backgroundColor;
    DecorationTextStyle textStyle;

    friend bool operator==(const VirtualRemovedBlock &, const VirtualRemovedBlock &) = default;
};

// What the diff review hands in: a run of added lines of the current text,
// and a run of removed baseline lines with the current line before them.
struct AddedLineRange {
    qint64 startLine = 0;
    qint64 endLine = 0;
};
struct RemovedLineBlock {
    qint64 afterLine = -1;
    QString content;
};

// Language-server marks the view can paint; offsets count scalars.
struct DocumentHighlight {
    EditorRange range;
    int kind = 1;
    friend bool operator==(const DocumentHighlight &, const DocumentHighlight &) = default;
};
struct DocumentColor {
    EditorRange range;
    QColor color;
    friend bool operator==(const DocumentColor &, const DocumentColor &) = default;
};

} // namespace orvane
