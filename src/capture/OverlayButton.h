#pragma once
#include <QAbstractButton>

// The push buttons of the floating panels and the display picker: a rounded
// 30-point-high button, either filled with a colour (primary) or light with a
// hairline outline (ghost), with an optional drawn symbol before its text.
class OverlayButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { primary, ghost };
    enum class Symbol { none, copy, checkmark, pencil, pin, printer, folder, trash, xmark, warning, photo, video };

    OverlayButton(Style style, Symbol symbol, const QString &text, QWidget *parent = nullptr);
    void setSymbol(Symbol s) { m_symbol = s; updateGeometry(); update(); }
    Symbol symbol() const { return m_symbol; }
    void setDestructive(bool d) { m_destructive = d; update(); }
    void setFill(const QColor &c) { m_fill = c; update(); }
    QSize sizeHint() const override;

    static void paintSymbol(QPainter &p, const QRectF &box, Symbol symbol, const QColor &colour);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Style m_style;
    Symbol m_symbol;
    bool m_destructive = false;
    QColor m_fill;
};
