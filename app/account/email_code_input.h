#pragma once

#include <QWidget>

class QLineEdit;

namespace orvane {

// The five-cell one-time-code input: digits only, one per cell, the focus
// moves on with each digit and back with Backspace; the fifth digit hands
// the code over.
class EmailCodeInput : public QWidget {
    Q_OBJECT
public:
    static constexpr int cellCount = 5;

    explicit EmailCodeInput(QWidget *parent = nullptr);
    QString code() const;
    void clear();
    QLineEdit *cell(int index) const { return m_cells.value(index); }

Q_SIGNALS:
    void completed(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onEdited(int index, const QString &text);

    QList<QLineEdit *> m_cells;
};

} // namespace orvane
