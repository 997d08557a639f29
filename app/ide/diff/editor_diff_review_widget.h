#pragma once

#include "app/ai/blocks/code_diff_palette.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace orvane {

class CodeDiffCountBadge;
class ControllerIdeSession;
class EditorDiffReviewActionChip;
class EditorDiffReviewServices;
class EditorDiffReviewState;
struct CodeEditorThemePalette;

// The review bar the editor host floats over the code editor while a
// file's AI change is under review: the path, the added and removed line
// counts, "Streaming…" while the AI still writes, and "Reject all",
// "Accept all" and "Close review".
class EditorDiffReviewWidget : public QWidget {
    Q_OBJECT
public:
    // Pixels between the bar and the editor's left, top and right edges.
    static constexpr int kOverlayInset = 8;

    // Neither session nor services is owned; both outlive the bar.
    EditorDiffReviewWidget(const QString &path, ControllerIdeSession &session, EditorDiffReviewServices &services,
                           const CodeDiffPalette &palette = {}, QWidget *parent = nullptr);
    ~EditorDiffReviewWidget() override;

    static CodeDiffPalette paletteFromTheme(const CodeEditorThemePalette &theme);
    // Another editor theme was chosen: the counts, chips and error take its
    // colours.
    void setDiffPalette(const CodeDiffPalette &palette);
    const CodeDiffPalette &diffPalette() const { return m_palette; }
    // The bar's place over an editor of `editorWidth`.
    QRect overlayGeometry(int editorWidth) const;

    EditorDiffReviewState &state() const { return *m_state; }
    QLabel *pathLabel() const { return m_pathLabel; }
    QLabel *streamingLabel() const { return m_streamingLabel; }
    QLabel *errorLabel() const { return m_errorLabel; }
    CodeDiffCountBadge *additionsBadge() const { return m_additions; }
    CodeDiffCountBadge *deletionsBadge() const { return m_deletions; }
    EditorDiffReviewActionChip *rejectChip() const { return m_reject; }
    EditorDiffReviewActionChip *acceptChip() const { return m_accept; }
    QToolButton *closeButton() const { return m_close; }
    // Whether the bar draws anything.
    bool isShowingReview() const { return m_showing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _sync();

    CodeDiffPalette m_palette;
    EditorDiffReviewState *m_state = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_pathLabel = nullptr;
    QLabel *m_streamingLabel = nullptr;
    QLabel *m_errorLabel = nullptr;
    CodeDiffCountBadge *m_additions = nullptr;
    CodeDiffCountBadge *m_deletions = nullptr;
    EditorDiffReviewActionChip *m_reject = nullptr;
    EditorDiffReviewActionChip *m_accept = nullptr;
    QToolButton *m_close = nullptr;
    bool m_showing = false;
};

} // namespace orvane
