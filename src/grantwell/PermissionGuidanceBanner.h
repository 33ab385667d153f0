#pragma once
#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// A tinted box that names one missing permission, says why it matters and
// offers one button to fix it.
class PermissionGuidanceBanner : public QFrame {
    Q_OBJECT
public:
    enum class Style { warning, info };

    static QColor defaultAccent() { return QColor(0xFF, 0x95, 0x00); }
    static inline const QString kDefaultIdentifier = QStringLiteral("permissionGuidanceBanner");

    PermissionGuidanceBanner(const QString &title, const QString &message, const QString &primaryButtonTitle,
                             std::function<void()> primaryAction, Style style = Style::warning,
                             const QColor &accentColor = defaultAccent(),
                             const std::optional<QString> &accessibilityIdentifier = std::nullopt,
                             QWidget *parent = nullptr);

    Style style() const { return m_style; }
    QColor accentColor() const { return m_accent; }
    // The name of the style's sign; the symbol carries it as its accessible name.
    QString symbolName() const;
    QString title() const;
    QString message() const;
    QPushButton *primaryButton() const { return m_button; }

private:
    Style m_style;
    QColor m_accent;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_button = nullptr;
};
