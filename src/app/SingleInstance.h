#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// One running Vellumark per user. The first process listens on a local
// socket in a folder only the user can enter; a later launch hands its
// arguments over and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Role { primary, forwarded, failed };
    // Becomes the primary instance, or forwards `arguments` to it.
    Role claim(const QStringList &arguments);
    QString socketPath() const { return m_path; }

    // The owner-only folder of the socket.
    static QString socketDirectory();

signals:
    // Arguments of a later launch (command URLs, or nothing for "reopen").
    void argumentsReceived(const QStringList &arguments);

private:
    void acceptConnection();
    QString m_path;
    QLocalServer *m_server = nullptr;
};
