#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLocalServer;

// One running Vellumark per user. The primary process holds a lock on a file
// in a folder only the user can enter for as long as it runs, and listens on
// a local socket there; a later launch hands its arguments over and exits.
// Two launches in the same instant can't both become primary: only one gets
// the lock, and only the holder touches the socket.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Role { primary, forwarded, refused, failed, notRunning, noAnswer };
    enum class Claim { primaryOrForward, forwardOnly, primaryListeningLater };
    // Becomes the primary instance, or forwards `arguments` to it. `refused`:
    // the primary turned the message down (see refusal()); `noAnswer`: it
    // took the message and said nothing. With forwardOnly a launch never
    // becomes the primary: `notRunning` when none runs. With
    // primaryListeningLater the primary listens only from listen() on.
    Role claim(const QStringList &arguments, Claim how = Claim::primaryOrForward);
    // Starts answering later launches. A launch that connects expects its
    // answer at once, so the primary calls this when its event loop is about
    // to run; until then later launches wait for it while the lock is held.
    bool listen();
    // Why the primary turns a later launch's arguments down (one line), or
    // none when it takes them. The primary answers "refused <why>" and still
    // hands the arguments on, so the app can show what it refused; without a
    // check it takes every list of texts.
    using ArgumentCheck = std::function<std::optional<QString>(const QStringList &)>;
    void setArgumentCheck(ArgumentCheck check) { m_check = std::move(check); }
    QString socketPath() const { return m_path; }
    // Why the primary refused the message, or why claiming failed; one line.
    QString refusal() const { return m_refusal; }

    // The owner-only folder of the socket.
    static QString socketDirectory();

signals:
    // Arguments of a later launch (command URLs, or nothing for "reopen").
    void argumentsReceived(const QStringList &arguments);

private:
    void acceptConnection();
    Role forward(const QStringList &arguments);
    QString m_path;
    QString m_refusal;
    ArgumentCheck m_check;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
};
