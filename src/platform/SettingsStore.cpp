/*
 * Turns typed reads and writes into calls on one shared SettingsFile, which holds the values and
 * does the disk work. Getters fetch a variant and convert it on each call, so a key may be read as
 * another type than it was set with. A missing key gives nullopt, or the caller's fallback for
 * bools.
 */
#include "platform/SettingsStore.h"

#include "platform/SettingsFile.h"

#include <QDir>

namespace {
QString defaultPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset and an empty variable both land here, so the path never starts at the root by
    // accident.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vellumark/vellumark.conf");
}
}  // namespace

SettingsStore::SettingsStore() : SettingsStore(defaultPath()) {}

SettingsStore::SettingsStore(const QString &path) : m_file(SettingsFile::open(path)) {}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::contains(const QString &key) const { return m_file->value(key).has_value(); }
void SettingsStore::remove(const QString &key) { m_file->remove(key); }

std::optional<QByteArray> SettingsStore::data(const QString &key) const
{
    const auto v = m_file->value(key);
    if (!v) return std::nullopt;
    // Bytes are returned untouched, since a trip through QString would replace whatever is not
    // valid UTF-8.
    if (v->typeId() == QMetaType::QByteArray) return v->toByteArray();
    return v->toString().toUtf8();
}

void SettingsStore::setData(const QString &key, const QByteArray &data)
{
    // Kept as text so the file stays readable and the JSON is stored as itself.
    m_file->set(key, QString::fromUtf8(data));
}

bool SettingsStore::boolValue(const QString &key, bool fallback) const
{
    const auto v = m_file->value(key);
    if (!v) return fallback;
    // A stored bool becomes "true" or "false" as text, so it matches like text does: " TRUE " and
    // "1" give true, while "yes" gives the fallback.
    const QString s = v->toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1")) return true;
    if (s == QLatin1String("false") || s == QLatin1String("0")) return false;
    return fallback;
}

void SettingsStore::setBool(const QString &key, bool value) { m_file->set(key, value); }

std::optional<double> SettingsStore::doubleValue(const QString &key) const
{
    const auto v = m_file->value(key);
    if (!v) return std::nullopt;
    bool ok = false;
    const double d = v->toDouble(&ok);
    // Text that is no number reads like a missing key.
    return ok ? std::optional<double>(d) : std::nullopt;
}

void SettingsStore::setDouble(const QString &key, double value) { m_file->set(key, value); }

std::optional<long long> SettingsStore::intValue(const QString &key) const
{
    const auto v = m_file->value(key);
    if (!v) return std::nullopt;
    bool ok = false;
    const double d = v->toDouble(&ok);
    // The cast drops the fraction, so a stored "2.9" reads as 2.
    return ok ? std::optional<long long>(static_cast<long long>(d)) : std::nullopt;
}

void SettingsStore::setInt(const QString &key, long long value) { m_file->set(key, value); }

std::optional<QString> SettingsStore::string(const QString &key) const
{
    const auto v = m_file->value(key);
    if (!v) return std::nullopt;
    return v->toString();
}

void SettingsStore::setString(const QString &key, const QString &value) { m_file->set(key, value); }

void SettingsStore::sync() { m_file->flush(); }

QString SettingsStore::fileName() const { return m_file->path(); }
