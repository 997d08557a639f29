/*
 * Shows a file in a plain text field, with a highlighter on the field's document, and reports
 * typing through a callback. The constructor fills the field before it connects the change signal,
 * so the first text is not reported. Later builds go through update, which stores the new state
 * and replaces the field's text only where it has to. m_settingText keeps the two directions
 * apart: text that update puts in does not come back as an edit.
 */
#include "app/ide/editor/orvane_web_code_fallback_widget.h"

#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/ruruv_editor_theme_mapper.h"
#include "app/ide/editor/syntax_highlighting_text_editing_controller.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvane {

OrvaneWebCodeFallbackWidget::OrvaneWebCodeFallbackWidget(const QString &path, const QString &content,
                                                         ChangeCallback onChanged, bool readOnly,
                                                         CodeEditorThemeId theme, QWidget *parent)
    : QWidget(parent), m_path(path), m_content(content), m_onChanged(std::move(onChanged)), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("codeFallbackEditor"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new QPlainTextEdit(this);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->setCursorWidth(2);
    m_field->setPlaceholderText(path);
    m_field->document()->setDocumentMargin(16);
    m_field->setPlainText(content);
    m_controller = new SyntaxHighlightingTextEditingController(m_field->document(), path, CodeEditorThemes::byId(theme));
    layout->addWidget(m_field);
    // Has to follow the creation of m_controller, which applyPalette hands the palette to.
    applyPalette(theme);
    applyEditable();
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_settingText || m_readOnly || !m_onChanged)
            return;
        m_content = m_field->toPlainText();
        m_onChanged(m_content);
    });
}

OrvaneWebCodeFallbackWidget::~OrvaneWebCodeFallbackWidget() = default;

void OrvaneWebCodeFallbackWidget::update(const QString &path, const QString &content, ChangeCallback onChanged,
                                         bool readOnly, CodeEditorThemeId theme)
{
    // Both comparisons need the old members, so they come before the assignments below.
    const bool pathChanged = path != m_path;
    const bool contentChanged = content != m_content;
    m_onChanged = std::move(onChanged);
    m_readOnly = readOnly;
    m_path = path;
    m_content = content;
    applyPalette(theme);
    applyEditable();
    if (pathChanged) {
        m_controller->setPath(path);
        m_field->setPlaceholderText(path);
    }
    // setPlainText resets the cursor and the undo history, so typed text handed straight back must
    // not reach it. A new path replaces the text even when it is equal, so one file's undo steps
    // do not carry into the next.
    if (pathChanged || (contentChanged && m_field->toPlainText() != content)) {
        m_settingText = true;
        m_field->setPlainText(content);
        m_settingText = false;
    }
}

void OrvaneWebCodeFallbackWidget::applyEditable()
{
    // Without a callback an edit would reach nobody, so the field takes none.
    m_field->setReadOnly(m_readOnly || !m_onChanged);
}

void OrvaneWebCodeFallbackWidget::applyPalette(CodeEditorThemeId theme)
{
    const CodeEditorThemePalette &palette = CodeEditorThemes::byId(theme);
    QPalette p = m_field->palette();
    p.setColor(QPalette::Base, QColor::fromRgba(palette.background));
    p.setColor(QPalette::Window, QColor::fromRgba(palette.background));
    p.setColor(QPalette::Text, QColor::fromRgba(palette.text));
    // The value is read as alpha, red, green, blue: alpha 0xCC is 204 of 255, so the placeholder
    // is 80% opaque.
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xCCD5D2D0));
    m_field->setPalette(p);
    setPalette(p);
    QFont font(RuruvEditorThemeMapper::fontFamily);
    font.setPixelSize(int(RuruvEditorThemeMapper::fontSize));
    m_field->setFont(font);
    m_controller->setPalette(palette);
}

} // namespace orvane
