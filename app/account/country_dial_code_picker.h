#pragma once

#include "app/account/country_dial_codes.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace orvane {

class CountryDialCodePopup;

enum class CountryPickerDisplayMode { dialCode, countryName };

// A country's flag drawn as its emoji.
class CountryFlag : public QWidget {
    Q_OBJECT
public:
    CountryFlag(const QString &isoCode, double size, QWidget *parent = nullptr);
    static void paintFlag(QPainter &painter, const QRectF &box, const QString &isoCode, double size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_isoCode;
    double m_size;
};

// A read-only field showing the selected country (dial code or name) with
// its flag, which opens a searchable list of every country. It never changes
// its own selection: a choice is reported by chosen() and the owner passes
// the new code back in.
class CountryDialCodePicker : public QWidget {
    Q_OBJECT
public:
    explicit CountryDialCodePicker(CountryPickerDisplayMode mode = CountryPickerDisplayMode::dialCode,
                                   QWidget *parent = nullptr);
    ~CountryDialCodePicker() override;

    void setSelectedIsoCode(const QString &isoCode);
    QString selectedIsoCode() const { return m_selectedIso; }
    void setDisplayMode(CountryPickerDisplayMode mode);
    void setLabelText(const QString &label);
    void setFixedFieldWidth(std::optional<int> width);

    CountryDialCode selectedCountry() const;
    QString displayText() const { return m_displayText; }
    bool isOpen() const { return m_open; }
    const QList<CountryDialCode> &filtered() const { return m_filtered; }
    int highlightedIndex() const { return m_highlighted; }
    CountryDialCodePopup *popup() const { return m_popup; }

    void open();
    void close();
    // A tap on the row at `index` of the filtered list.
    void chooseRow(int index);

    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(const QString &isoCode);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateDisplayText();
    void resetSearch();
    void search();
    void choose(int index, bool closeAfter);
    void placePopup();

    QString m_selectedIso = QStringLiteral("US");
    CountryPickerDisplayMode m_mode;
    QString m_label;
    QString m_displayText;
    QString m_searchBuffer;
    QList<CountryDialCode> m_filtered;
    int m_highlighted = 0;
    bool m_open = false;
    QPointer<CountryDialCodePopup> m_popup;
};

// The drop-down list of the picker.
class CountryDialCodePopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 32;
    static constexpr int popupWidth = 300;
    static constexpr int maxHeight = 280;

    CountryDialCodePopup(CountryDialCodePicker *picker, QWidget *parent);
    void refresh();
    // The row under a point of the popup, or -1.
    int rowAt(const QPoint &pos) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    CountryDialCodePicker *m_picker;
    int m_scroll = 0;
};

} // namespace orvane
