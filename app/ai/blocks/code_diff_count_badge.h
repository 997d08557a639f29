#pragma once

#include "app/ai/blocks/code_diff_palette.h"

#include <QLabel>

namespace orvane {

// "+N" in the addition colour or "-N" in the deletion colour.
class CodeDiffCountBadge : public QLabel {
    Q_OBJECT
public:
    CodeDiffCountBadge(qint64 count, const CodeDiffPalette &palette, bool addition, QWidget *parent = nullptr);

    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    // Another editor theme was chosen.
    void setDiffPalette(const CodeDiffPalette &palette);
    bool isAddition() const { return m_addition; }

private:
    qint64 m_count;
    bool m_addition;
};

} // namespace orvane
