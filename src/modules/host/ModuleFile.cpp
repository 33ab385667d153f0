#include "modules/host/ModuleFile.h"

#include "modules/host/ModuleNote.h"

#include <QFile>
#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modules {
namespace {

// More program headers, or a longer note segment, than any shared object
// the linker makes: a file claiming them is refused before reading on.
constexpr unsigned kMostProgramHeaders = 128;
constexpr ElfW(Xword) kLongestNotes = 64 * 1024;

std::unexpected<ModuleFileProblem> problem(ModuleFileProblem::Kind kind, const QString &detail)
{
    return std::unexpected(ModuleFileProblem{kind, detail});
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool readAt(int fd, void *into, size_t length, off_t offset)
{
    auto *out = static_cast<char *>(into);
    while (length > 0) {
        const ssize_t n = ::pread(fd, out, length, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        length -= size_t(n);
        offset += n;
    }
    return true;
}

// Whether [offset, offset + length) lies within a file of `size` bytes,
// without overflowing.
bool within(ElfW(Off) offset, ElfW(Xword) length, off_t size)
{
    const auto end = ElfW(Xword)(size);
    return offset <= end && length <= end - offset;
}

// The ELF header of the program itself, as loaded: what a module must match
// (word size, byte order, machine) to be mapped into it.
const ElfW(Ehdr) *ownHeader()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void *>(&ownHeader), &info) == 0 || !info.dli_fbase) return nullptr;
    return static_cast<const ElfW(Ehdr) *>(info.dli_fbase);
}

// The identity in a note segment's bytes, if one of its notes is ours.
std::optional<ModuleIdentity> identityIn(const QByteArray &notes, ElfW(Xword) alignment)
{
    const auto aligned = [alignment](qsizetype n) { return qsizetype((n + alignment - 1) & ~(alignment - 1)); };
    qsizetype at = 0;
    while (notes.size() - at >= qsizetype(3 * sizeof(std::uint32_t))) {
        std::uint32_t header[3];
        std::memcpy(header, notes.constData() + at, sizeof header);
        const qsizetype nameAt = at + qsizetype(sizeof header);
        const qsizetype textAt = nameAt + aligned(header[0]);
        const qsizetype next = textAt + aligned(header[1]);
        if (header[0] > kLongestNotes || header[1] > kLongestNotes || next > notes.size()) return std::nullopt;
        if (header[2] == note::kType && header[0] == sizeof(note::kOwner) &&
            std::memcmp(notes.constData() + nameAt, note::kOwner, sizeof(note::kOwner)) == 0) {
            const QByteArray text = notes.mid(textAt, header[1]);
            const QList<QByteArray> parts = QByteArray(text.constData()).split(':');  // up to the NUL
            if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) return std::nullopt;
            return ModuleIdentity{QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1])};
        }
        at = next;
    }
    return std::nullopt;
}

}  // namespace

std::expected<ModuleIdentity, ModuleFileProblem> readModuleIdentity(const QString &path)
{
    using Kind = ModuleFileProblem::Kind;
    // Non-blocking: a FIFO put in the module's place must not hang the opening.
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return problem(Kind::Unreadable, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return problem(Kind::Unreadable, QStringLiteral("no regular file"));

    ElfW(Ehdr) header{};
    if (st.st_size < off_t(SELFMAG)) return problem(Kind::NotAModule, QStringLiteral("too short for an ELF file"));
    if (!readAt(fd.get(), header.e_ident, SELFMAG, 0)) return problem(Kind::Unreadable, QStringLiteral("reading failed"));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return problem(Kind::NotAModule, QStringLiteral("not an ELF file"));
    if (st.st_size < off_t(sizeof header)) return problem(Kind::CutShort, QStringLiteral("the ELF header is cut off"));
    if (!readAt(fd.get(), &header, sizeof header, 0)) return problem(Kind::Unreadable, QStringLiteral("reading failed"));

    const ElfW(Ehdr) *own = ownHeader();
    if (!own || header.e_ident[EI_CLASS] != own->e_ident[EI_CLASS] || header.e_ident[EI_DATA] != own->e_ident[EI_DATA] ||
        header.e_machine != own->e_machine)
        return problem(Kind::NotAModule, QStringLiteral("built for another kind of computer"));
    if (header.e_type != ET_DYN) return problem(Kind::NotAModule, QStringLiteral("not a shared object"));
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum > kMostProgramHeaders)
        return problem(Kind::NotAModule, QStringLiteral("its program headers are not a shared object's"));
    const ElfW(Xword) headersLength = ElfW(Xword)(header.e_phnum) * sizeof(ElfW(Phdr));
    if (!within(header.e_phoff, headersLength, st.st_size))
        return problem(Kind::CutShort, QStringLiteral("the program headers lie beyond its end"));
    // The section headers come last in a file the linker wrote: any cut
    // takes them first, even where every segment is still whole.
    if (header.e_shoff != 0 && header.e_shentsize != 0 &&
        !within(header.e_shoff, ElfW(Xword)(header.e_shnum) * header.e_shentsize, st.st_size))
        return problem(Kind::CutShort, QStringLiteral("the section headers lie beyond its end"));

    ElfW(Phdr) segments[kMostProgramHeaders];
    if (!readAt(fd.get(), segments, headersLength, off_t(header.e_phoff)))
        return problem(Kind::Unreadable, QStringLiteral("reading failed"));
    std::optional<ModuleIdentity> identity;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        const ElfW(Phdr) &segment = segments[i];
        // The loader maps these from the file: a part beyond its end would
        // be a bus error on first touch.
        if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC || segment.p_type == PT_NOTE) &&
            !within(segment.p_offset, segment.p_filesz, st.st_size))
            return problem(Kind::CutShort, QStringLiteral("a segment lies beyond its end"));
        if (segment.p_type != PT_NOTE || identity || segment.p_filesz > kLongestNotes) continue;
        QByteArray notes(qsizetype(segment.p_filesz), Qt::Uninitialized);
        if (!readAt(fd.get(), notes.data(), size_t(notes.size()), off_t(segment.p_offset)))
            return problem(Kind::Unreadable, QStringLiteral("reading failed"));
        identity = identityIn(notes, segment.p_align == 8 ? 8 : 4);
    }
    if (!identity) return problem(Kind::NotAModule, QStringLiteral("it carries no Vellumark module note"));
    return *identity;
}

}  // namespace modules
