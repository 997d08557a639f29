#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"
#include "app/ide/session/ide_edited_text.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace orvane {

// The code editor as the editor zone sees it: one widget per project that
// is told which path and text to show, and reports the user's edits. Agent
// text given through bind() never comes back as an edit.
class DevelopmentCodeEditorBody : public QWidget {
    Q_OBJECT
public:
    // The whole new text and the path it belongs to.
    using ChangeCallback = std::function<void(const QString &text, const QString &path)>;
    // The same report with the text made only when the receiver asks for it;
    // where both are set, this one is called.
    using EditCallback = std::function<void(const IdeEditedText &text, const QString &path)>;

    explicit DevelopmentCodeEditorBody(QWidget *parent = nullptr) : QWidget(parent) {}

    virtual void bind(const QString &path, const QString &text, CodeEditorThemeId theme, bool readOnly) = 0;
    virtual QString shownPath() const = 0;
    virtual QString text() const = 0;
    virtual bool isReadOnly() const = 0;
    void setChangeCallback(ChangeCallback callback) { m_onChanged = std::move(callback); }
    void setEditCallback(EditCallback callback) { m_onEdited = std::move(callback); }

protected:
    void reportChange(const QString &text, const QString &path) { reportEdit(IdeEditedText(text), path); }
    void reportEdit(const IdeEditedText &text, const QString &path)
    {
        if (m_onEdited)
            m_onEdited(text, path);
        else if (m_onChanged)
            m_onChanged(text.text(), path);
    }

private:
    ChangeCallback m_onChanged;
    EditCallback m_onEdited;
};

} // namespace orvane
