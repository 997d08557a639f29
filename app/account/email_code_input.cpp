#include "app/account/email_code_input.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace orvane {

EmailCodeInput::EmailCodeInput(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EmailCodeInput"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    for (int i = 0; i < cellCount; ++i) {
        auto *cell = new QLineEdit(this);
        cell->setFixedSize(40, 44);
        cell->setAlignment(Qt::AlignCenter);
        cell->setMaxLength(cellCount);
        cell->setFont(orvaneFont(16, 600));
        cell->setInputMethodHints(Qt::ImhDigitsOnly);
        cell->installEventFilter(this);
        connect(cell, &QLineEdit::textEdited, this, [this, i](const QString &text) { onEdited(i, text); });
        row->addWidget(cell);
        m_cells.append(cell);
    }
    row->addStretch(1);
}

QString EmailCodeInput::code() const
{
    QString code;
    for (QLineEdit *cell : m_cells)
        code += cell->text();
    return code;
}

void EmailCodeInput::clear()
{
    for (QLineEdit *cell : m_cells)
        cell->clear();
    m_cells.first()->setFocus();
}

// A cell takes only digits; a pasted run of digits fills the cells from here.
void EmailCodeInput::onEdited(int index, const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    }
    m_cells[index]->setText(digits.left(1));
    int next = index;
    for (int i = 0; i < digits.size() && index + i < cellCount; ++i) {
        m_cells[index + i]->setText(digits.mid(i, 1));
        next = index + i + 1;
    }
    if (next > index && next < cellCount)
        m_cells[next]->setFocus();
    const QString full = code();
    if (full.size() == cellCount)
        Q_EMIT completed(full);
}

bool EmailCodeInput::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backspace) {
        const int index = int(m_cells.indexOf(static_cast<QLineEdit *>(watched)));
        if (index > 0 && m_cells[index]->text().isEmpty()) {
            m_cells[index - 1]->clear();
            m_cells[index - 1]->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
