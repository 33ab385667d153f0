#include "platform/SettingsStore.h"

#include "shared/FileOps.h"
#include "platform/Log.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <utility>

namespace {
QString defaultPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vellumark/vellumark.conf");
}
// Far above any real preferences file, which holds a few JSON records.
constexpr qint64 kMaxSettingsBytes = 16ll << 20;

// Whether the bytes read as an INI settings file: text, and every line a
// comment, a [section] or a key=value (or a continuation of the line before).
bool looksLikeSettings(const QByteArray &bytes)
{
    if (bytes.contains('\0')) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return false;
    bool continued = false;
    for (const QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView line = raw.trimmed();
        const bool wasContinued = std::exchange(continued, line.endsWith(QLatin1Char('\\')));
        if (wasContinued || line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) return false;
            continue;
        }
        if (!line.contains(QLatin1Char('='))) return false;
    }
    return true;
}

// Moves a settings file that can't be read as settings aside before QSettings
// gets to rewrite it from nothing.
void setAsideIfUnreadable(const QString &path)
{
    const auto bytes = fileops::readRegularFile(path, {.maxBytes = kMaxSettingsBytes, .followLink = false});
    if (!bytes && bytes.error() == FileError::notFound) return;
    QString problem;
    if (!bytes) problem = fileErrorText(bytes.error());
    else if (!looksLikeSettings(*bytes)) problem = QStringLiteral("not a settings file");
    else return;
    if (const auto aside = fileops::moveAside(path))
        qCCritical(lcApp, "settings file %s ignored (%s); kept as %s", qPrintable(path), qPrintable(problem),
                   qPrintable(*aside));
    else
        qCCritical(lcApp, "settings file %s ignored (%s) and could not be moved aside: %s", qPrintable(path),
                   qPrintable(problem), qPrintable(fileErrorText(aside.error())));
}

}  // namespace

SettingsStore::SettingsStore() : SettingsStore(defaultPath()) {}

SettingsStore::SettingsStore(const QString &path)
{
    setAsideIfUnreadable(path);
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (m_settings->status() == QSettings::FormatError) {
        // QSettings found it malformed after all: keep it, start afresh.
        m_settings.reset();
        if (const auto aside = fileops::moveAside(path))
            qCCritical(lcApp, "settings file %s is malformed; kept as %s", qPrintable(path), qPrintable(*aside));
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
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
