#pragma once
#include <QString>

namespace modules {

// Why a module could not be opened, in terms a user can act on.
struct ModuleFailure {
    enum class Kind {
        None,
        ModuleMissing,   // no file where the module belongs
        LibraryMissing,  // a library it needs is not installed
        Damaged,         // the file is cut short: mapping it would crash
        NotAModule,      // the file is none of this program's modules
        WrongModule,     // the file is another of this program's modules
        OtherBuild,      // the file is this module, built with another interface
        Broken,          // the system's loader refused it for another reason
    };
    Kind kind = Kind::None;
    QString moduleFile;     // "vellumark-media.so"
    QString library;        // the shared library that is not installed, "libavcodec.so.59"
    QString foundModule;    // for WrongModule: the module the file holds, "vellumark-ocr.so"
    QString detail;         // the loader's own words

    // "<feature> needs FFmpeg's libraries (libavcodec59), which are not installed."
    // `feature` is what the user tried: "Recording", "The clip editor", "Text recognition".
    QString sentenceFor(const QString &feature) const;
};

// One module as the app knows it: its file's name, and the hash of the
// interface the app was built with, which the module's identity note must
// carry (see ModuleNote.h).
struct ModuleSpec {
    const char *name;       // "media" → vellumark-media.so, entry vellumark_module_media
    const char *interface;  // the generated modules/<name>/api/ModuleInterface.h
};

struct ModuleLoad {
    const void *api = nullptr;  // the module's interface, for the typed accessor to cast
    ModuleFailure failure;
};

// Opens the module the first time it is asked for and keeps it open for the
// rest of the process; every later call returns the same result. Before
// anything of the file is mapped, its headers are checked to lie within it
// and its identity note to name this module and this interface. Opening maps
// libraries from disk and may take a while: never call it on the GUI thread
// before the module is loaded (see `peekModule`). Each module has a lock of
// its own: opening one never waits for another.
const ModuleLoad &loadModule(const ModuleSpec &spec);
// The result of an earlier load, or nullptr while none has finished. Never blocks.
const ModuleLoad *peekModule(const ModuleSpec &spec);

// Where modules are looked for: $VELLUMARK_MODULE_DIR when set, else beside the
// app's own code; a build tree's programs (tests) also look where the build
// puts them.
QString moduleDirectory();
// The file of the module named `name` ("media") there.
QString moduleFileName(const QString &name);

// The Debian package that ships a shared library: "libavcodec.so.59" → "libavcodec59",
// "libx264.so.164" → "libx264-164".
QString packageOfLibrary(const QString &soname);
// Parses the loader's message about a dependency it could not find
// ("libfoo.so.1: cannot open shared object file: …"); empty when it is about something else.
QString missingLibraryIn(const QString &loaderMessage);

}  // namespace modules
