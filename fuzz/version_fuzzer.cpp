// The version reader is pointed at whatever file the program was started from, so any bytes
// at all must leave it standing, and what it reports must keep the shape its callers rely on.

#include "platform/FileVersionInfo.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The keys the reader may report, in the order it reports them.
const QStringList kOrder = {
    QStringLiteral("CompanyName"),    QStringLiteral("FileDescription"),  QStringLiteral("FileVersion"),
    QStringLiteral("InternalName"),   QStringLiteral("LegalCopyright"),   QStringLiteral("OriginalFilename"),
    QStringLiteral("ProductName"),    QStringLiteral("ProductVersion"),
};

// The reader takes a file name, so every input goes through one file, rewritten each time. It
// lives in memory: a disk write per input would slow the run many times over, and nothing is
// left behind when the run stops.
int scratchFile() {
    static const int fd = memfd_create("version_fuzzer_input", 0);
    if (fd < 0) {
        std::perror("version_fuzzer: memfd_create");
        std::abort();
    }
    return fd;
}

void rewrite(int fd, const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd, 0) != 0) {
        std::perror("version_fuzzer: ftruncate");
        std::abort();
    }
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            std::perror("version_fuzzer: pwrite");
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void fail(const char* what, const TFileVersionInfo& info) {
    std::fprintf(stderr, "version_fuzzer: %s\n", what);
    std::fprintf(stderr, "categories: %s\n", qPrintable(info.VersionCategories.join(u'|')));
    std::fprintf(stderr, "strings: %s\n", qPrintable(info.VersionStrings.join(u'|')));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = scratchFile();
    rewrite(fd, data, size);
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    TFileVersionInfo info;
    info.setFileName(path);
    if (info.fileName() != path) {
        fail("the file name was not kept", info);
    }
    if (info.VersionStrings.size() != info.VersionCategories.size()) {
        fail("strings and categories differ in number", info);
    }
    // Known keys in their order, each at most once: never more than eight.
    qsizetype previous = -1;
    for (const QString& category : info.VersionCategories) {
        const qsizetype at = kOrder.indexOf(category);
        if (at <= previous) {
            fail("a category is unknown, repeated or out of order", info);
        }
        previous = at;
    }
    const bool elf = size >= 4 && std::memcmp(data, "\x7f" "ELF", 4) == 0;
    if (!elf && !info.VersionCategories.isEmpty()) {
        fail("version data found in a file that is not ELF", info);
    }

    // Reading the same file again into the same object gives the same answer.
    const QStringList categories = info.VersionCategories;
    const QStringList strings = info.VersionStrings;
    info.setFileName(path);
    if (info.VersionCategories != categories || info.VersionStrings != strings) {
        fail("a second read differs", info);
    }
    return 0;
}
