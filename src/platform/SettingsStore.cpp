#include "platform/SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString defaultPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vellumark/vellumark.conf");
}
}  // namespace

SettingsStore::SettingsStore() : SettingsStore(defaultPath()) {}

SettingsStore::SettingsStore(const QString &path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::contains(const QString &key) const { return m_settings->contains(key); }
void SettingsStore::remove(const QString &key) { m_settings->remove(key); }

std::optional<QByteArray> SettingsStore::data(const QString &key) const
{
    if (!m_settings->contains(key)) return std::nullopt;
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

void SettingsStore::setData(const QString &key, const QByteArray &data)
{
    // Kept as text so the file stays readable and the JSON is stored as itself.
    m_settings->setValue(key, QString::fromUtf8(data));
}

bool SettingsStore::boolValue(const QString &key, bool fallback) const
{
    if (!m_settings->contains(key)) return fallback;
    const QVariant v = m_settings->value(key);
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1")) return true;
    if (s == QLatin1String("false") || s == QLatin1String("0")) return false;
    return fallback;
}

void SettingsStore::setBool(const QString &key, bool value) { m_settings->setValue(key, value); }

std::optional<double> SettingsStore::doubleValue(const QString &key) const
{
    if (!m_settings->contains(key)) return std::nullopt;
    bool ok = false;
    const double d = m_settings->value(key).toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

void SettingsStore::setDouble(const QString &key, double value) { m_settings->setValue(key, value); }

std::optional<long long> SettingsStore::intValue(const QString &key) const
{
    if (!m_settings->contains(key)) return std::nullopt;
    bool ok = false;
    const double d = m_settings->value(key).toDouble(&ok);
    return ok ? std::optional<long long>(static_cast<long long>(d)) : std::nullopt;
}

void SettingsStore::setInt(const QString &key, long long value) { m_settings->setValue(key, value); }

std::optional<QString> SettingsStore::string(const QString &key) const
{
    if (!m_settings->contains(key)) return std::nullopt;
    return m_settings->value(key).toString();
}

void SettingsStore::setString(const QString &key, const QString &value) { m_settings->setValue(key, value); }

void SettingsStore::sync() { m_settings->sync(); }

QString SettingsStore::fileName() const { return m_settings->fileName(); }
