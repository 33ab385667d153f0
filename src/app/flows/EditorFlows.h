#pragma once
#include <QObject>
#include <QString>
#include <functional>

struct AppStateDependencies;
class HistoryFlows;
class PublishedState;

// Opening the image and clip editors, and "Open Image or Video…" with the
// import that copies the file into the recordings folder first.
class EditorFlows : public QObject {
    Q_OBJECT
public:
    EditorFlows(PublishedState &state, const AppStateDependencies &deps, HistoryFlows &history,
                QObject *parent = nullptr);

    // Opens the image editor on the file, or reports "Could not open editor".
    // `onOpened` runs once the editor has the picture.
    void openImageEditor(const QString &path, std::function<void()> onOpened = {});
    void openClipEditor(const QString &path, int frameRate, double durationSeconds);
    // "Open Image or Video…": asks for one file and imports it.
    void chooseFileToEdit();
    // Copies the file into the recordings folder, adds it to the history and
    // opens the copy in its editor. The copy runs off the GUI thread; the
    // outcome shows as the notice or the error.
    void importAndOpenMedia(const QString &path);
    bool hasOpenSheet() const;
    void closeSheets();

private:
    PublishedState &m_state;
    const AppStateDependencies &m_deps;
    HistoryFlows &m_history;
};
