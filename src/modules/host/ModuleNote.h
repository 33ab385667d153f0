#pragma once
#include <cstdint>

// The identity note every module carries: an ELF note, owner "Vellumark",
// whose text is "<module name>:<interface hash>". The linker puts it in a
// PT_NOTE segment, where the loader reads it from the file before anything
// of the module is mapped or run (see readModuleIdentity).
namespace modules::note {

inline constexpr char kOwner[] = "Vellumark";
inline constexpr std::uint32_t kType = 0x564d0001;

}  // namespace modules::note

// In a module's entry file, once: NAME is the module's name ("media") and
// INTERFACE the hash of its interface as the build computed it (the
// generated modules/<name>/api/ModuleInterface.h), both string literals.
#define VELLUMARK_MODULE_NOTE(NAME, INTERFACE)                                                                  \
    namespace {                                                                                                 \
    struct VellumarkModuleNote {                                                                                \
        std::uint32_t nameSize, textSize, type;                                                                 \
        char owner[(sizeof(::modules::note::kOwner) + 3) & ~3u];                                                \
        char text[(sizeof(NAME ":" INTERFACE) + 3) & ~3u];                                                      \
    };                                                                                                          \
    [[gnu::section(".note.vellumark.module"), gnu::used, gnu::aligned(4)]] const VellumarkModuleNote            \
        vellumarkModuleNote = {sizeof(::modules::note::kOwner), sizeof(NAME ":" INTERFACE), ::modules::note::kType, \
                               "Vellumark", NAME ":" INTERFACE};                                                \
    }
