#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace orvane {

class SyntaxHighlightingTextEditingController;

// The code editor when the native text library could not be loaded: a
// plain text field with syntax colours, so files can still be read and
// edited. Without a change callback it is read-only.
class OrvaneWebCodeFallbackWidget : public QWidget {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const QString &text)>;

    OrvaneWebCodeFallbackWidget(const QString &path, const QString &content, ChangeCallback onChanged, bool readOnly,
                                CodeEditorThemeId theme, QWidget *parent = nullptr);
    ~OrvaneWebCodeFallbackWidget() override;

    // What the binding hands in on every build.
    void update(const QString &path, const QString &content, ChangeCallback onChanged, bool readOnly,
                CodeEditorThemeId theme);

    QPlainTextEdit *field() const { return m_field; }
    SyntaxHighlightingTextEditingController *highlighter() const { return m_controller; }
    const QString &path() const { return m_path; }

private:
    void applyEditable();
    void applyPalette(CodeEditorThemeId theme);

    QString m_path;
    QString m_content;
    ChangeCallback m_onChanged;
    bool m_readOnly = false;
    bool m_settingText = false;
    QPlainTextEdit *m_field = nullptr;
    SyntaxHighlightingTextEditingController *m_controller = nullptr;
};

} // namespace orvane
