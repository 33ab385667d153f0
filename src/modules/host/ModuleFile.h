#pragma once
#include <QString>
#include <expected>

namespace modules {

// What a module file says it is, read from its headers and its identity
// note without mapping the file or running anything of it: the module's
// name ("media") and the hash of the interface it was built with.
struct ModuleIdentity {
    QString name;
    QString interface;
};

// Why a file can't be a module this program may open.
struct ModuleFileProblem {
    enum class Kind {
        Unreadable,   // it can't be opened or read, or is no regular file
        CutShort,     // its headers name parts beyond its end: mapping it would crash
        NotAModule,   // no shared object of this computer's kind, or none of ours
    };
    Kind kind = Kind::NotAModule;
    QString detail;  // in the loader's log, not in a sentence for the user
};

// Reads the ELF header, the program headers and the notes of the file at
// `path`. Only what lies inside the file is trusted: every part the loader
// would map must end within it. Blocks on the file: never on the GUI thread.
std::expected<ModuleIdentity, ModuleFileProblem> readModuleIdentity(const QString &path);

}  // namespace modules
