#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace orvane {

// A prompt in its bubble. With an edit action a click (not a drag) turns it
// into a field in which the prompt is edited and sent again.
class AiInlineUserPromptBubble : public QWidget {
    Q_OBJECT
public:
    // Answers none when the edit was sent, else the sentence to show.
    using SubmitEdit = std::function<QCoro::Task<std::optional<QString>>(QString)>;

    struct Options {
        QString text;
        // None: read-only.
        SubmitEdit onSubmitEdit;
        bool showBorder = false;
        QColor borderColor;
        int cornerRadius = 10;
        int padding = 10;
    };

    // Movement of the pointer between press and release still read as a click.
    static constexpr double maxTapTravel = 8.0;
    static constexpr int maxEditLines = 8;

    explicit AiInlineUserPromptBubble(Options options, QWidget *parent = nullptr);
    ~AiInlineUserPromptBubble() override;

    void setOptions(Options options);

    bool isEditing() const { return m_editing; }
    bool isSubmitting() const { return m_submitting; }
    QLabel *textLabel() const { return m_label; }
    // Present only while editing.
    QPlainTextEdit *field() const { return m_field; }
    QColor shownBorderColor() const;

    void beginEdit();
    void cancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onFieldKey(QKeyEvent *event);
    void submit();
    QCoro::Task<void> submitBody(QString text);
    void onFieldFocusLost();
    void updateFieldHeight();
    void dropField();
    void pressAt(QPoint globalPos);
    void releaseAt(QPoint globalPos);

    Options m_options;
    QLabel *m_label = nullptr;
    QPointer<QPlainTextEdit> m_field;
    bool m_editing = false;
    bool m_submitting = false;
    std::optional<QPoint> m_pointerDownAt;
    // A press outside the field while editing: its release ends the edit.
    bool m_outsidePress = false;
};

} // namespace orvane
