#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace updates {

class DirectUpdateDriver;
struct UpdateCheckResult;
struct UpdateDownloadResult;

// The update interface: offers a newer build, says how a check the user
// asked for ended, and shows a verified download in the file manager (or
// why a download was refused). A background check speaks only when a newer
// build is there.
class UpdatePrompter : public QObject {
    Q_OBJECT
public:
    // `window` gives the window the notes attach to (may give none).
    UpdatePrompter(DirectUpdateDriver &driver, std::function<QWidget *()> window, QObject *parent = nullptr);

    // Shows a verified file; the file manager by default.
    void setRevealer(std::function<void(const QString &)> reveal) { m_reveal = std::move(reveal); }

private:
    void onCheck(const UpdateCheckResult &result);
    void onDownload(const UpdateDownloadResult &result);
    void note(const QString &objectName, const QString &title, const QString &text, bool warning);

    DirectUpdateDriver &m_driver;
    std::function<QWidget *()> m_window;
    std::function<void(const QString &)> m_reveal;
};

}  // namespace updates
