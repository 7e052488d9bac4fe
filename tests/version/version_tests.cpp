/*
 * Checks the version reader against real, hand-made and damaged ELF files, and checks the Windows
 * resource script. The probe program's own bytes are the base: layoutOf finds the note and the
 * headers in them, and the tests then patch, cut or damage copies in a scratch directory and let
 * TFileVersionInfo read them. Files made by encodeNotes and makeElf cover both word sizes and both
 * byte orders. The last test compiles the script with windres and walks the resulting tree of
 * nodes.
 */
#include "platform/FileVersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Entries = std::vector<std::pair<QString, QString>>;

// The order matters as well as the names: the random damage test walks this list forward only, so
// a category reported out of turn fails there.
const QStringList reportedKeys = {
    "CompanyName",    "FileDescription",  "FileVersion", "InternalName",
    "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion",
};

Entries entriesOf(const TFileVersionInfo& info) {
    Entries entries;
    // Stops at the shorter list, so lists of different lengths cannot be indexed past their end.
    // The result does not show such a difference, which is why the case loops compare the sizes
    // themselves.
    for (qsizetype i = 0; i < std::min(info.VersionCategories.size(), info.VersionStrings.size());
         ++i)
        entries.emplace_back(info.VersionCategories.at(i), info.VersionStrings.at(i));
    return entries;
}

// What the probe was built with; the rest of its strings are stored empty.
const Entries probeEntries = {
    {"CompanyName", ""},
    {"FileDescription", ""},
    {"FileVersion", VERSION_PROBE_FILE_VERSION},
    {"InternalName", ""},
    {"LegalCopyright", ""},
    {"OriginalFilename", ""},
    {"ProductName", ""},
    {"ProductVersion", VERSION_PROBE_PRODUCT_VERSION},
};

// Spells the entries just as the probe prints them, so that a child's whole output can be compared
// as one string.
QString probeOutput(const Entries& entries) {
    QString text;
    for (const auto& [category, value] : entries)
        text += category + '=' + value + '\n';
    return text;
}

Bytes readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// Returns the path so that a case can make a file and name it in one expression. Truncating lets
// several cases reuse one file name, and a short write counts as a failure.
QString writeFile(const QString& path, const Bytes& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) !=
            qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

// Goes from the highest byte down, so that the first byte ends up lowest: 19 04 read with width 2
// gives 0x0419. An offset past the end throws, through at().
std::uint64_t getLe(const Bytes& b, std::uint64_t at, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + i);
    return v;
}

// The reverse of getLe. Only the low `width` bytes of v are stored, and higher ones are dropped
// without notice, so 0x10419 written with width 2 leaves 19 04.
void putLe(Bytes& b, std::uint64_t at, int width, std::uint64_t v) {
    for (int i = 0; i < width; ++i)
        b.at(at + i) = static_cast<unsigned char>(v >> (8 * i));
}

// Where things are in the probe, which is taken to be ELF64 little-endian like
// the machines this is built on.
struct ProbeLayout {
    // File offset, entry size and entry count of the program headers. The next line has the same
    // for the section headers, and the index of the header that describes the section names.
    std::uint64_t phoff, phentsize, phnum;
    std::uint64_t shoff, shentsize, shnum, shstrndx;
    // For the name table, and below it for the note: the file offset of its section header, then
    // the offset and size of its contents.
    std::uint64_t namesHeader, namesOffset, namesSize;
    std::uint64_t noteHeader, noteOffset, noteSize;
};

// Gives nothing for a file of another kind and for one without the note's section, so a caller
// must check the result before using any offset.
std::optional<ProbeLayout> layoutOf(const Bytes& b) {
    // An ELF64 header is 64 bytes long. After the four magic bytes, byte 4 is 2 for a 64-bit file
    // and byte 5 is 1 for little-endian.
    if (b.size() < 64 || b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F' || b[4] != 2 ||
        b[5] != 1)
        return std::nullopt;
    ProbeLayout l{};
    l.phoff = getLe(b, 32, 8);
    l.shoff = getLe(b, 40, 8);
    l.phentsize = getLe(b, 54, 2);
    l.phnum = getLe(b, 56, 2);
    l.shentsize = getLe(b, 58, 2);
    l.shnum = getLe(b, 60, 2);
    l.shstrndx = getLe(b, 62, 2);
    // The name table has to be found before the loop, because a section header holds its name only
    // as an offset into that table.
    l.namesHeader = l.shoff + l.shstrndx * l.shentsize;
    l.namesOffset = getLe(b, l.namesHeader + 24, 8);
    l.namesSize = getLe(b, l.namesHeader + 32, 8);
    for (std::uint64_t i = 0; i < l.shnum; ++i) {
        const std::uint64_t h = l.shoff + i * l.shentsize;
        // The first 4 bytes of a section header are the name's offset; the contents' file offset
        // is at 24 and their size at 32.
        const char* name = reinterpret_cast<const char*>(b.data() + l.namesOffset + getLe(b, h, 4));
        if (std::strcmp(name, ".note.timejournal.version") == 0) {
            l.noteHeader = h;
            l.noteOffset = getLe(b, h + 24, 8);
            l.noteSize = getLe(b, h + 32, 8);
            return l;
        }
    }
    return std::nullopt;
}

struct Probe {
    Bytes bytes;
    ProbeLayout layout;
};

// The probe's bytes, or a skip when it is not the kind of file these tests
// know how to take apart.
std::optional<Probe> loadProbe() {
    Bytes bytes = readAll(VERSION_PROBE);
    const std::optional<ProbeLayout> layout = layoutOf(bytes);
    if (!layout)
        return std::nullopt;
    // The layout holds offsets and no pointers, so it stays valid when the bytes are moved.
    return Probe{std::move(bytes), *layout};
}

// Without section headers the reader has to go by the program headers.
Bytes withoutSectionHeaders(Bytes elf) {
    // The parameter is a copy, so the caller's bytes stay whole. Only the three ELF header fields
    // change: the section headers are still in the file, but nothing leads to them.
    putLe(elf, 40, 8, 0); // e_shoff
    putLe(elf, 60, 2, 0); // e_shnum
    putLe(elf, 62, 2, 0); // e_shstrndx
    return elf;
}

// Temporary files live beside the test program: they get run, and /tmp may be
// mounted noexec.
QTemporaryDir scratchDir() {
    // The X's are replaced to make a name not yet in use. The directory is removed when the
    // caller's object goes out of scope, so that object must outlive the use of the files in it.
    return QTemporaryDir(QCoreApplication::applicationDirPath() + "/version-scratch-XXXXXX");
}

TEST(VersionProbe, ReadsItsOwnVersion) {
    const std::optional<Probe> probe = loadProbe();
    ASSERT_TRUE(probe) << VERSION_PROBE
                       << " is not an ELF64 little-endian file with the note section";
    QTemporaryDir dir = scratchDir();
    ASSERT_TRUE(dir.isValid());

    const QString headlessPath =
        writeFile(dir.filePath("probe-without-sections"), withoutSectionHeaders(probe->bytes));
    // A newly written file is not executable, so it takes over the probe's permissions; without
    // them the case that runs this copy could not start it.
    QFile::setPermissions(headlessPath, QFile::permissions(VERSION_PROBE));

    struct Case {
        const char* name;
        QString path;
        bool runIt; // run the file and let it read itself, or read it from here
    };
    const Case cases[] = {
        {"the probe reading itself", VERSION_PROBE, true},
        {"a stripped copy reading itself", VERSION_PROBE_STRIPPED, true},
        {"a copy without section headers reading itself", headlessPath, true},
        {"the probe read from another program", VERSION_PROBE, false},
        {"a stripped copy read from another program", VERSION_PROBE_STRIPPED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty path stands for a stripped copy that was not built. It is reported as a
        // failure, but the remaining cases still run.
        if (c.path.isEmpty()) {
            ADD_FAILURE() << "no strip program was found when configuring";
            continue;
        }
        if (!c.runIt) {
            const TFileVersionInfo info(c.path);
            EXPECT_EQ(info.fileName(), c.path);
            EXPECT_EQ(info.VersionStrings.size(), info.VersionCategories.size());
            EXPECT_EQ(entriesOf(info), probeEntries);
            continue;
        }
        QProcess process;
        process.start(c.path, {});
        // This is also false when the program could not be started. The whole test ends then,
        // since an exit code and output would mean nothing.
        ASSERT_TRUE(process.waitForFinished(30000)) << process.errorString().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // The probe returns 1 when it found no categories, so 0 also says that something was read.
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), probeOutput(probeEntries));
    }
}

// ---- Hand-made ELF files, for the kinds of file and the rules about which
// strings are reported that the probe alone cannot show.

class Writer {
public:
    // The byte order is fixed for the life of the writer, so one description of a layout serves
    // both kinds of file.
    explicit Writer(bool bigEndian) : m_big(bigEndian) {}

    void u8(std::uint64_t v) { put(v, 1); }
    void u16(std::uint64_t v) { put(v, 2); }
    void u32(std::uint64_t v) { put(v, 4); }
    void u64(std::uint64_t v) { put(v, 8); }
    // Without the zero it writes raw characters, as for the ELF magic, or text that already
    // carries its own zero.
    void text(const std::string& s, bool withZero = true) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        if (withZero)
            bytes.push_back(0);
    }
    void append(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    // Pads in relation to the start of this writer's own bytes. A piece built separately keeps its
    // alignment only if it is appended at an offset that is itself aligned.
    void alignTo(std::size_t n) {
        while (bytes.size() % n != 0)
            bytes.push_back(0);
    }

    Bytes bytes;

private:
    void put(std::uint64_t v, int width) {
        // Big-endian takes the highest byte first: 0x0419 with width 2 becomes 04 19, and
        // otherwise 19 04.
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * (m_big ? width - 1 - i : i))));
    }

    bool m_big;
};

// A missing value and an empty one are different things: the empty one is stored with its zero, so
// its length is 1, and it is expected to be reported.
struct StoredString {
    std::string key;
    std::optional<std::string> value; // none: stored with length 0
};

struct StoredTable {
    std::string name;
    std::vector<StoredString> strings;
};

struct StoredNote {
    // Pairs of language and code page. The first pair names the table to read, in hexadecimal:
    // 0x0419 and 0x04E3 lead to "041904E3".
    std::vector<std::array<std::uint16_t, 2>> translations;
    std::vector<StoredTable> tables;
};

// The note as cmake/VersionInfo.cmake lays it out, preceded by a note of
// another owner so that the walk over several notes is part of every case.
Bytes encodeNotes(const StoredNote& note, bool big) {
    // The descriptor gets a writer of its own because its size has to be known before it, in the
    // note's header.
    Writer d(big);
    // Eight 16-bit and five 32-bit values come before the counts, 16 + 20 = 36 bytes, so the two
    // counts take bytes 36 to 39 of the descriptor.
    for (int part = 1; part <= 8; ++part)
        d.u16(part);
    for (int i = 0; i < 5; ++i)
        d.u32(0);
    d.u16(note.translations.size());
    d.u16(note.tables.size());
    for (const auto& [language, codePage] : note.translations) {
        d.u16(language);
        d.u16(codePage);
    }
    for (const StoredTable& table : note.tables) {
        // Lengths include the terminating zero, so "041904E3" is stored as 9. With the 4 bytes of
        // lengths and counts before it that makes 13, padded to 16.
        d.u16(table.name.size() + 1);
        d.u16(table.strings.size());
        d.text(table.name);
        d.alignTo(4);
        for (const StoredString& s : table.strings) {
            d.u16(s.key.size() + 1);
            // The key's length is followed by the value's, and only then come the two texts. The
            // padding comes after both, not between them.
            d.u16(s.value ? s.value->size() + 1 : 0);
            d.text(s.key);
            if (s.value)
                d.text(*s.value);
            d.alignTo(4);
        }
    }

    Writer w(big);
    // A note starts with the sizes of its name and descriptor and its type. Here 12 bytes of
    // header, 4 of name and 6 of descriptor make 22, padded to 24 so that the next note is
    // aligned.
    w.u32(4); // a build-id-like note first
    w.u32(6);
    w.u32(3);
    w.text("GNU");
    w.text("\x01\x02\x03\x04\x05\x06", false);
    w.alignTo(4);
    // "timejournal" and its zero are 12 bytes, so the name needs no padding. The descriptor starts
    // 24 bytes into the note, still a multiple of 4, which keeps the alignment made in its own
    // writer.
    w.u32(12);
    w.u32(d.bytes.size());
    w.u32(1);
    w.text("timejournal");
    w.append(d.bytes);
    return w.bytes;
}

// A minimal ELF file holding `notes` in a PT_NOTE segment and, when asked, in a
// ".note.timejournal.version" section too.
Bytes makeElf(bool wide, bool big, const Bytes& notes, bool withSections) {
    // The offsets are worked out before anything is written, because the header at the front has
    // to name them. The alignTo(8) calls below must round just as these lines do: in ELF32 the
    // notes start at 52 + 32 = 84, rounded up to 88.
    const std::uint64_t ehsize = wide ? 64 : 52, phentsize = wide ? 56 : 32,
                        shentsize = wide ? 64 : 40;
    static const char nameTable[] = "\0.note.timejournal.version\0.shstrtab";
    // The size is passed because the table begins with a zero: built from the pointer alone, the
    // string would be empty.
    const std::string names(nameTable, sizeof nameTable); // ends with the literal's own zero
    const std::uint64_t phoff = ehsize;
    const std::uint64_t notesOffset = (phoff + phentsize + 7) / 8 * 8;
    const std::uint64_t namesOffset = (notesOffset + notes.size() + 7) / 8 * 8;
    const std::uint64_t shoff = (namesOffset + names.size() + 7) / 8 * 8;

    Writer w(big);
    // For the fields that are 8 bytes wide in ELF64 and 4 in ELF32.
    const auto word = [&](std::uint64_t v) { wide ? w.u64(v) : w.u32(v); };
    w.u8(0x7F);
    w.text("ELF", false);
    // The class byte is 2 for 64-bit, the next is 1 for little-endian and 2 for big-endian, and
    // the third is the ELF version. The padding then fills the 16 identification bytes.
    w.u8(wide ? 2 : 1);
    w.u8(big ? 2 : 1);
    w.u8(1);
    w.alignTo(16);
    w.u16(2); // e_type: executable
    w.u16(0); // e_machine
    w.u32(1); // e_version
    word(0);  // e_entry
    word(phoff);
    word(withSections ? shoff : 0);
    w.u32(0); // e_flags
    w.u16(ehsize);
    w.u16(phentsize);
    w.u16(1);
    w.u16(shentsize);
    // Three section headers, with the name table at index 2. The section calls at the end have to
    // keep to this number and order.
    w.u16(withSections ? 3 : 0);
    w.u16(withSections ? 2 : 0);

    w.u32(4); // PT_NOTE
    // The flags come second in an ELF64 program header but next to last in an ELF32 one, hence the
    // two places that write them.
    if (wide)
        w.u32(4); // p_flags
    word(notesOffset);
    word(0);
    word(0);
    word(notes.size());
    word(notes.size());
    if (!wide)
        w.u32(4); // p_flags
    word(4);

    w.alignTo(8);
    w.append(notes);
    w.alignTo(8);
    w.text(names, false);
    if (!withSections)
        return w.bytes;
    w.alignTo(8);
    // Four 32-bit fields and six words make 16 + 48 = 64 bytes in ELF64 and 40 in ELF32, which
    // must match shentsize.
    const auto section = [&](std::uint64_t name, std::uint64_t type, std::uint64_t offset,
                             std::uint64_t size, std::uint64_t alignment) {
        w.u32(name);
        w.u32(type);
        word(0); // sh_flags
        word(0); // sh_addr
        word(offset);
        word(size);
        w.u32(0); // sh_link
        w.u32(0); // sh_info
        word(alignment);
        word(0); // sh_entsize
    };
    // ELF keeps index 0 for an empty header. Name offset 1 skips the table's leading zero;
    // ".note.timejournal.version" has 25 characters and a zero, so ".shstrtab" starts at 27. Type
    // 7 is a note section and 3 a string table.
    section(0, 0, 0, 0, 0);
    section(1, 7, notesOffset, notes.size(), 4);
    section(27, 3, namesOffset, names.size(), 1);
    return w.bytes;
}

const std::vector<StoredString> fullStrings = {
    {"Comments", "comments"},
    {"CompanyName", "Ёлка и сыновья"},
    {"FileDescription", "description"},
    {"FileVersion", "1.2.3.4"},
    {"InternalName", ""},
    {"LegalCopyright", "© 2024"},
    {"LegalTrademarks", "trademarks"},
    {"OriginalFilename", "timejournal"},
    {"ProductName", "Журнал времени"},
    {"ProductVersion", "5.6.7.8"},
};

// What must come out of fullStrings: Comments and LegalTrademarks are left out, while InternalName
// stays although its value is empty.
const Entries fullEntries = {
    {"CompanyName", "Ёлка и сыновья"}, {"FileDescription", "description"},
    {"FileVersion", "1.2.3.4"},        {"InternalName", ""},
    {"LegalCopyright", "© 2024"},      {"OriginalFilename", "timejournal"},
    {"ProductName", "Журнал времени"}, {"ProductVersion", "5.6.7.8"},
};

TEST(VersionNote, ReadsHandMadeFiles) {
    const StoredNote usual{{{0x0419, 0x04E3}}, {{"041904E3", fullStrings}}};

    std::vector<StoredString> noDescription = fullStrings;
    noDescription[2].value.reset();
    std::vector<StoredString> shuffled(fullStrings.rbegin(), fullStrings.rend());
    // Reversing put ProductVersion first. Its key is now in lower case, yet the expected entries
    // keep the usual spelling, so the stored spelling must not be the one reported.
    shuffled[0].key = "productversion";

    struct Kind {
        bool wide, big, withSections;
    };
    const Kind le64{true, false, true}, be64{true, true, true}, le32{false, false, true},
        be32{false, true, true}, le64Segments{true, false, false}, be32Segments{false, true, false};
    Entries withoutDescription = fullEntries;
    // FileDescription is at index 1 here and at 2 in fullStrings, because Comments is not among
    // the entries.
    withoutDescription.erase(withoutDescription.begin() + 1);

    struct Case {
        const char* name;
        Kind kind;
        StoredNote note;
        Entries expected;
    };
    // In the case with two translations, 0x0409 and 0x04B0 lead to "040904B0" although another
    // table is stored before it. The table after it differs only in letter case, and nothing may
    // be taken from it: FileVersion stays 9.9 and no ProductName appears.
    const Case cases[] = {
        {"ELF64 little-endian", le64, usual, fullEntries},
        {"ELF64 big-endian", be64, usual, fullEntries},
        {"ELF32 little-endian", le32, usual, fullEntries},
        {"ELF32 big-endian", be32, usual, fullEntries},
        {"ELF64 little-endian, program headers only", le64Segments, usual, fullEntries},
        {"ELF32 big-endian, program headers only", be32Segments, usual, fullEntries},
        {"a value stored with length 0 is not reported",
         le64,
         {{{0x0419, 0x04E3}}, {{"041904E3", noDescription}}},
         withoutDescription},
        {"keys come out in the fixed order and match ignoring case",
         le64,
         {{{0x0419, 0x04E3}}, {{"041904E3", shuffled}}},
         fullEntries},
        {"the first translation picks the table, the first of that name",
         be32,
         {{{0x0409, 0x04B0}, {0x0419, 0x04E3}},
          {{"041904E3", fullStrings},
           {"040904B0", {{"FileVersion", "9.9"}, {"Comments", "x"}}},
           {"040904b0", {{"FileVersion", "later"}, {"ProductName", "later"}}}}},
         {{"FileVersion", "9.9"}}},
        {"no table for the translation",
         le64,
         {{{0x0409, 0x04B0}}, {{"041904E3", fullStrings}}},
         {}},
        {"no translation at all", le64, {{}, {{"041904E3", fullStrings}}}, {}},
    };

    QTemporaryDir dir = scratchDir();
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The notes and the file around them must be given the same byte order, so c.kind.big goes
        // to both calls.
        const QString path = writeFile(
            dir.filePath("made"),
            makeElf(c.kind.wide, c.kind.big, encodeNotes(c.note, c.kind.big), c.kind.withSections));
        const TFileVersionInfo info(path);
        EXPECT_EQ(info.fileName(), path);
        EXPECT_EQ(info.VersionStrings.size(), info.VersionCategories.size());
        EXPECT_EQ(entriesOf(info), c.expected);
    }
}

// ---- Files that carry no usable version data.

TEST(VersionNote, BadFilesGiveNothing) {
    const std::optional<Probe> probe = loadProbe();
    ASSERT_TRUE(probe) << VERSION_PROBE
                       << " is not an ELF64 little-endian file with the note section";
    const Bytes& good = probe->bytes;
    const ProbeLayout& at = probe->layout;
    QTemporaryDir dir = scratchDir();
    ASSERT_TRUE(dir.isValid());

    const auto truncated = [&](std::uint64_t length) {
        return writeFile(dir.filePath("cut"),
                         Bytes(good.begin(), good.begin() + std::ptrdiff_t(length)));
    };
    // Each call starts from a fresh copy of the good bytes, so a case has just its own change in
    // it.
    const auto patched = [&](std::uint64_t offset, int width, std::uint64_t value) {
        Bytes b = good;
        putLe(b, offset, width, value);
        return writeFile(dir.filePath("patched"), b);
    };
    // The same, in a copy whose section headers are gone, so that the reader
    // depends on the program headers.
    const auto patchedHeadless = [&](std::uint64_t offset, int width, std::uint64_t value) {
        Bytes b = withoutSectionHeaders(good);
        putLe(b, offset, width, value);
        return writeFile(dir.filePath("patched-headless"), b);
    };
    // Gives the file offset of the program header, not of the segment, so that a case can patch
    // its fields. Type 4 is PT_NOTE; the segment's file offset is at 8 and its size in the file at
    // 32.
    const auto noteSegment = [&] {
        for (std::uint64_t i = 0; i < at.phnum; ++i) {
            const std::uint64_t p = at.phoff + i * at.phentsize;
            if (getLe(good, p, 4) == 4 && getLe(good, p + 8, 8) <= at.noteOffset &&
                at.noteOffset < getLe(good, p + 8, 8) + getLe(good, p + 32, 8))
                return p;
        }
        throw std::runtime_error("no PT_NOTE segment holds the note");
    };
    // Where the FileVersion record of the note starts: its key follows a 2+2
    // byte header.
    const auto fileVersionRecord = [&] {
        const auto note = good.begin() + std::ptrdiff_t(at.noteOffset);
        // The length of 12 keeps the zero, so the search matches the whole key and not the
        // beginning of a longer one.
        const std::string key("FileVersion\0", 12);
        const auto found =
            std::search(note, note + std::ptrdiff_t(at.noteSize), key.begin(), key.end());
        // Steps back over the header to the key's length. From there the value's length is at 2,
        // the key at 4 and the value at 4 + 12 = 16.
        return std::uint64_t(found - good.begin()) - 4;
    };
    // 12 bytes of note header and 12 of the name with its zero come before the descriptor.
    const std::uint64_t descriptor = at.noteOffset + 24;
    const std::uint64_t shTableEnd = at.shoff + at.shnum * at.shentsize;

    struct Case {
        const char* name;
        // Called only when the case's turn comes, which is what allows several cases to write to
        // the same file name.
        std::function<QString()> make;
        // Whether fileName() is expected to give back the path. It is for anything that exists and
        // is no directory, even if it holds nothing usable.
        bool nameKept;
    };
    // Offsets patched as plain numbers are ELF64 header fields: 32 and 40 are where the program
    // and section headers start, 54 and 58 their entry sizes, 60 the number of sections and 62 the
    // index of the name table. The case where the size wraps stores 2^64 minus the note's offset,
    // so that offset and size add up to 0 in 64 bits.
    const Case cases[] = {
        {"empty name", [] { return QString(); }, false},
        {"missing file", [&] { return dir.filePath("nothing-here"); }, false},
        {"directory", [&] { return dir.path(); }, false},
        {"empty file", [&] { return writeFile(dir.filePath("empty"), {}); }, true},
        {"plain text",
         [&] {
             const std::string text = "CompanyName=x\nFileVersion=1.0\n";
             return writeFile(dir.filePath("text"), Bytes(text.begin(), text.end()));
         },
         true},
        {"device", [] { return QString("/dev/null"); }, true},
        {"named pipe, which must not block",
         [&] {
             const QString path = dir.filePath("pipe");
             // If the pipe cannot be made, the path given back names no file, so the check on the
             // kept name fails instead of the case passing by accident.
             return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                        ? path
                        : QString("mkfifo failed");
         },
         true},
        {"ELF magic only", [&] { return truncated(4); }, true},
        {"cut inside the ELF header", [&] { return truncated(40); }, true},
        {"cut inside the program headers", [&] { return truncated(at.phoff + at.phentsize + 10); },
         true},
        {"cut inside the note", [&] { return truncated(at.noteOffset + 30); }, true},
        {"cut where the section headers start", [&] { return truncated(at.shoff); }, true},
        {"note size cuts off a value",
         [&] {
             // Ends the descriptor 3 bytes into the FileVersion value, after the record's 4 bytes
             // of lengths and 12 of key.
             return patched(at.noteOffset + 4, 4, fileVersionRecord() + 4 + 12 + 3 - descriptor);
         },
         true},
        {"value length runs past the note",
         [&] { return patched(fileVersionRecord() + 2, 2, 0xFFFF); }, true},
        {"value without its terminating zero",
         [&] {
             Bytes b = good;
             // The zero lies right behind the value's characters, at 4 + 12 + the length of the
             // version text.
             b.at(fileVersionRecord() + 4 + 12 + std::strlen(VERSION_PROBE_FILE_VERSION)) = '!';
             return writeFile(dir.filePath("unterminated"), b);
         },
         true},
        {"note name size runs past the section",
         [&] { return patched(at.noteOffset, 4, 0xFFFFFFF0); }, true},
        {"section headers past the end", [&] { return patched(40, 8, good.size() + 64); }, true},
        {"section headers across the end", [&] { return patched(40, 8, good.size() - 32); }, true},
        {"section header offset near 2^64", [&] { return patched(40, 8, ~std::uint64_t(0) - 63); },
         true},
        {"section header entries too small", [&] { return patched(58, 2, 8); }, true},
        {"more sections than the file holds", [&] { return patched(60, 2, 0xFFFE); }, true},
        {"section name table index out of range", [&] { return patched(62, 2, at.shnum + 5); },
         true},
        {"section name table past the end",
         [&] { return patched(at.namesHeader + 24, 8, std::uint64_t(1) << 63); }, true},
        {"section name outside the name table",
         [&] { return patched(at.noteHeader, 4, at.namesSize); }, true},
        {"note section past the end",
         [&] { return patched(at.noteHeader + 24, 8, good.size() - 8); }, true},
        {"note section of 1 TiB",
         [&] { return patched(at.noteHeader + 32, 8, std::uint64_t(1) << 40); }, true},
        {"note section size wraps with its offset",
         [&] { return patched(at.noteHeader + 32, 8, ~at.noteOffset + 1); }, true},
        {"cut inside the last section header", [&] { return truncated(shTableEnd - 1); }, true},
        {"no section headers, program header entries too small",
         [&] { return patchedHeadless(54, 2, 8); }, true},
        {"no section headers, program headers past the end",
         [&] { return patchedHeadless(32, 8, good.size()); }, true},
        {"no section headers, note segment past the end",
         [&] { return patchedHeadless(noteSegment() + 8, 8, good.size() - 4); }, true},
        {"no section headers, note segment of 1 TiB",
         [&] { return patchedHeadless(noteSegment() + 32, 8, std::uint64_t(1) << 40); }, true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFileVersionInfo info(VERSION_PROBE); // whatever was read before must go
        // Without something to clear, the checks for empty lists below would prove nothing.
        ASSERT_FALSE(info.VersionStrings.isEmpty());
        const QString path = c.make();
        info.setFileName(path);
        EXPECT_EQ(info.fileName(), c.nameKept ? path : QString());
        EXPECT_TRUE(info.VersionCategories.isEmpty())
            << info.VersionCategories.join(',').toStdString();
        EXPECT_TRUE(info.VersionStrings.isEmpty()) << info.VersionStrings.join(',').toStdString();
    }
}

// ---- Random damage to a real executable: the reader must neither crash nor
// read out of bounds (run this under AddressSanitizer too), and whatever it
// reports must still be well formed.

TEST(VersionNote, SurvivesRandomDamage) {
    const std::optional<Probe> probe = loadProbe();
    ASSERT_TRUE(probe) << VERSION_PROBE
                       << " is not an ELF64 little-endian file with the note section";
    const Bytes& good = probe->bytes;
    const ProbeLayout& at = probe->layout;
    QTemporaryDir dir = scratchDir();
    ASSERT_TRUE(dir.isValid());
    const QString path = writeFile(dir.filePath("mutant"), good);
    // Kept open and edited in place through all rounds. It is unbuffered so that each edit is in
    // the file before the reader opens the same path.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));

    // Damage goes where the reader looks; anywhere else it would just be ignored.
    const std::pair<std::uint64_t, std::uint64_t> regions[] = {
        {0, 64},                                         // ELF header
        {at.phoff, at.phoff + at.phnum * at.phentsize},  // program headers
        {0, std::min<std::uint64_t>(4096, good.size())}, // the start of the file
        {at.noteOffset, at.noteOffset + at.noteSize},    // the note
        {at.noteOffset + 24, at.noteOffset + 64},        // the note's counts
        {at.shoff, at.shoff + at.shnum * at.shentsize},  // section headers
        {at.noteHeader, at.noteHeader + at.shentsize},   // the note's section header
        {at.namesHeader, at.namesHeader + at.shentsize}, // the name table's header
        {at.namesOffset, at.namesOffset + at.namesSize}, // section names
    };
    const std::uint64_t size = good.size();
    // Values at the edges of field widths and of alignment; the file's own size, one less and one
    // more, and numbers close to 2^64 follow, where adding an offset to a size can wrap.
    std::vector<std::uint64_t> interesting = {
        0,          1,          2,          3,        4,        7,
        8,          12,         0x7F,       0x80,     0xFF,     0xFFFF,
        0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000, 0x100001, 0x7FFFFFFFFFFFFFFF};
    interesting.insert(interesting.end(), {size - 1, size, size + 1, at.noteOffset, at.shoff,
                                           ~std::uint64_t(0), ~std::uint64_t(0) - 15});

    // The fixed seed repeats the same damage on each run with the same probe and standard library,
    // so a failing round can be reproduced from its number.
    std::mt19937_64 random(0x7130e);
    // Gives 0 to n - 1. n must be at least 1, because for 0 the upper bound would wrap.
    const auto below = [&](std::uint64_t n) {
        return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random);
    };
    int unharmed = 0, emptied = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> touched; // offset, length
        if (below(4) == 0) { // no section headers: damage the program header path instead
            const Bytes zero(8, 0);
            ASSERT_TRUE(file.seek(40));
            ASSERT_EQ(file.write(reinterpret_cast<const char*>(zero.data()), 8), 8);
            touched.emplace_back(40, 8);
        }
        const int edits = 1 + int(below(4));
        for (int e = 0; e < edits; ++e) {
            // Each region is equally likely whatever its size, so a header of 64 bytes is hit as
            // often as a whole table.
            const auto [begin, end] = regions[below(std::size(regions))];
            // 1, 2, 4 or 8 bytes, the widths of the fields in the file.
            const int width = 1 << below(4);
            std::uint64_t offset = begin + below(end - begin);
            // Rounds down to a multiple of the width, so that an edit tends to cover a whole
            // field, and then keeps it inside the file: offset 61 with width 4 becomes 60.
            offset = std::min(offset - offset % width, size - width);
            Bytes value(std::size_t(width), 0);
            switch (below(3)) {
            case 0: // flip one bit
                // Starts from the original bytes, not from those now in the file, so just one bit
                // of this stretch differs afterwards even if an earlier edit touched it.
                value.assign(good.begin() + std::ptrdiff_t(offset),
                             good.begin() + std::ptrdiff_t(offset + width));
                value[below(width)] ^= static_cast<unsigned char>(1u << below(8));
                break;
            case 1:
                putLe(value, 0, width, interesting[below(interesting.size())]);
                break;
            default:
                putLe(value, 0, width, random());
            }
            ASSERT_TRUE(file.seek(qint64(offset)));
            ASSERT_EQ(file.write(reinterpret_cast<const char*>(value.data()), width), width);
            touched.emplace_back(offset, width);
        }
        // About one round in sixteen also shortens the file, to anything from 0 to size - 1 bytes.
        // This comes after the edits, since a write past the new end would make the file grow
        // again.
        const std::optional<std::uint64_t> cut =
            below(16) == 0 ? std::optional(below(size)) : std::nullopt;
        if (cut) {
            ASSERT_TRUE(file.resize(qint64(*cut)));
        }

        const TFileVersionInfo info(path);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(info.VersionStrings.size(), info.VersionCategories.size());
        // The categories are some of the eight, in their order.
        auto key = reportedKeys.begin();
        for (const QString& category : info.VersionCategories) {
            // The search goes on from the last match and never back, so a category that is
            // repeated or out of order is not found.
            key = std::find(key, reportedKeys.end(), category);
            ASSERT_NE(key, reportedKeys.end())
                << "unexpected or out of order: " << category.toStdString();
            ++key;
        }
        unharmed += entriesOf(info) == probeEntries;
        emptied += info.VersionCategories.isEmpty();

        // Put the file back as it was.
        if (cut) {
            ASSERT_TRUE(file.resize(qint64(size)));
            // Growing the file again does not bring back the bytes that were cut off, so the whole
            // tail joins the stretches to restore.
            touched.emplace_back(*cut, size - *cut);
        }
        // All bytes come from the undamaged copy, so stretches that overlap can be restored in any
        // order.
        for (const auto& [offset, length] : touched) {
            ASSERT_TRUE(file.seek(qint64(offset)));
            ASSERT_EQ(
                file.write(reinterpret_cast<const char*>(good.data() + offset), qint64(length)),
                qint64(length));
        }
    }
    // Both outcomes turning up shows that the damage reached what the reader uses
    // without wrecking every file.
    EXPECT_GT(unharmed, 0);
    EXPECT_GT(emptied, 0);
    // Shows that the file was fully restored. Had something been left behind, the rounds would
    // have been piling up damage.
    EXPECT_EQ(entriesOf(TFileVersionInfo(path)), probeEntries);
}

// ---- The Windows resource script, compiled with windres.

struct ResourceNode {
    std::u16string key;
    // Counts 16-bit characters when the type is 1, and bytes otherwise.
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    Bytes value;
    std::vector<ResourceNode> children;
};

// Parses one node of a version resource at `at`, which must end by `end`.
// Throws on anything malformed: this is test code reading our own output.
ResourceNode parseResourceNode(const Bytes& b, std::size_t at, std::size_t end) {
    // Rounds in relation to the start of b, not of the node. That is right only because the
    // resource's data itself starts at a multiple of 4.
    const auto align4 = [](std::size_t n) { return (n + 3) / 4 * 4; };
    const std::size_t length = getLe(b, at, 2);
    // The three 16-bit header fields take 6 bytes, so a shorter length cannot be right.
    if (length < 6 || at + length > end)
        throw std::runtime_error("version resource node does not fit");
    ResourceNode node;
    node.valueLength = std::uint16_t(getLe(b, at + 2, 2));
    node.type = std::uint16_t(getLe(b, at + 4, 2));
    std::size_t p = at + 6;
    // The key ends with a zero character. p is left standing on it, which is why 2 is added before
    // aligning.
    while (char16_t c = char16_t(getLe(b, p, 2))) {
        node.key += c;
        p += 2;
    }
    p = align4(p + 2);
    const std::size_t valueBytes = node.type == 1 ? node.valueLength * 2u : node.valueLength;
    if (p + valueBytes > at + length)
        throw std::runtime_error("version resource value does not fit");
    node.value.assign(b.begin() + std::ptrdiff_t(p), b.begin() + std::ptrdiff_t(p + valueBytes));
    p = align4(p + valueBytes);
    while (p < at + length) {
        node.children.push_back(parseResourceNode(b, p, at + length));
        // The child's length was found to be at least 6 while it was parsed, so p moves forward
        // each time and the loop ends.
        p = align4(p + getLe(b, p, 2));
    }
    return node;
}

// The reference points into the given tree, so the root must outlive it.
const ResourceNode& child(const ResourceNode& node, const std::u16string& key) {
    for (const ResourceNode& c : node.children)
        if (c.key == key)
            return c;
    throw std::runtime_error("version resource has no block " +
                             QString::fromStdU16String(key).toStdString());
}

std::uint32_t packed(const QString& version, int from) {
    const QStringList parts = version.split('.');
    return (parts.value(from).toUInt() << 16) | parts.value(from + 1).toUInt();
}

TEST(WindowsResource, StoresEveryStringWithItsZero) {
    // windres stores a terminating zero either way; other resource compilers only
    // store the one written out, so the script must write it for every string.
    const Bytes script = readAll(VERSION_RC);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(script.data()), qsizetype(script.size()));
    const QRegularExpression value(R"re(VALUE\s+"(\w+)",\s*"([^"]*)")re");
    QStringList written;
    for (const QRegularExpressionMatch& m : value.globalMatch(text)) {
        written << m.captured(1);
        // The raw string stands for the two characters, backslash and 0, that the script's text
        // must contain.
        EXPECT_TRUE(m.captured(2).endsWith(R"(\0)")) << m.captured(0).toStdString();
    }
    // Guards the loop above: if the pattern stopped matching, there would be nothing to check and
    // the loop would pass.
    EXPECT_EQ(written.size(), 10) << written.join(',').toStdString();

    ASSERT_FALSE(QString(VERSION_WINDRES).isEmpty())
        << "no windres found when configuring; scripts/setup.sh test installs binutils-mingw-w64-x86-64";
    QTemporaryDir dir = scratchDir();
    ASSERT_TRUE(dir.isValid());
    const QString res = dir.filePath("version.res");
    QProcess windres;
    windres.start(VERSION_WINDRES,
                  {"--preprocessor=" VERSION_RC_PREPROCESSOR, "--preprocessor-arg=-E",
                   "--preprocessor-arg=-xc", "--preprocessor-arg=-DRC_INVOKED", "-i", VERSION_RC,
                   "-O", "res", "-o", res});
    ASSERT_TRUE(windres.waitForFinished(60000)) << windres.errorString().toStdString();
    ASSERT_EQ(windres.exitCode(), 0) << windres.readAllStandardError().toStdString();

    // A .res file is a run of resources, each a header and its data, 4-aligned.
    const Bytes b = readAll(res);
    std::optional<ResourceNode> root;
    for (std::size_t at = 0; at + 8 <= b.size();) {
        const std::size_t dataSize = getLe(b, at, 4), headerSize = getLe(b, at + 4, 4);
        // 0xFFFF says that the type is given as a number and not as a name. The empty resource
        // that opens a .res file is passed over here.
        if (getLe(b, at + 8, 2) == 0xFFFF && getLe(b, at + 10, 2) == 16) // RT_VERSION
            root = parseResourceNode(b, at + headerSize, at + headerSize + dataSize);
        at = (at + headerSize + dataSize + 3) / 4 * 4;
    }
    ASSERT_TRUE(root) << "no version resource in " << res.toStdString();
    EXPECT_EQ(root->key, u"VS_VERSION_INFO");

    ASSERT_EQ(root->value.size(), 52u);
    // The first 11 of the 13 words that make up the 52 bytes. The last two, the date, are not
    // compared.
    const std::uint32_t expectedFixed[] = {
        0xFEEF04BD,
        0x00010000,
        packed(VERSION_PROBE_FILE_VERSION, 0),
        packed(VERSION_PROBE_FILE_VERSION, 2),
        packed(VERSION_PROBE_PRODUCT_VERSION, 0),
        packed(VERSION_PROBE_PRODUCT_VERSION, 2),
        0,
        0,
        0,
        0,
        0, // flags mask, flags, OS, type, subtype
    };
    for (std::size_t i = 0; i < std::size(expectedFixed); ++i)
        EXPECT_EQ(getLe(root->value, 4 * i, 4), expectedFixed[i]) << "fixed part, word " << i;

    struct Stored {
        std::u16string key;
        QString value;
    };
    const Stored expected[] = {
        {u"Comments", ""},        {u"CompanyName", ""},
        {u"FileDescription", ""}, {u"FileVersion", VERSION_PROBE_FILE_VERSION},
        {u"InternalName", ""},    {u"LegalCopyright", ""},
        {u"LegalTrademarks", ""}, {u"OriginalFilename", ""},
        {u"ProductName", ""},     {u"ProductVersion", VERSION_PROBE_PRODUCT_VERSION},
    };
    const ResourceNode& table = child(child(*root, u"StringFileInfo"), u"041904E3");
    // The strings are compared by position below, so the script has to list them in this order
    // too.
    ASSERT_EQ(table.children.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ResourceNode& s = table.children[i];
        SCOPED_TRACE(QString::fromStdU16String(expected[i].key).toStdString());
        EXPECT_EQ(s.key, expected[i].key);
        EXPECT_EQ(s.type, 1);
        // Stored with the terminating zero: an empty value has length 1.
        EXPECT_EQ(qsizetype(s.valueLength), expected[i].value.size() + 1);
        Bytes text;
        // The added zero makes the expected bytes include the terminator; each character is stored
        // low byte first.
        for (QChar c : expected[i].value + QChar(0))
            text.insert(text.end(), {static_cast<unsigned char>(c.unicode()),
                                     static_cast<unsigned char>(c.unicode() >> 8)});
        EXPECT_EQ(s.value, text);
    }
    const ResourceNode& translation = child(child(*root, u"VarFileInfo"), u"Translation");
    // 0x0419 and 0x04E3, low byte first: the same two numbers that form the table's name.
    EXPECT_EQ(translation.value, (Bytes{0x19, 0x04, 0xE3, 0x04}));
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before the tests run, because scratchDir asks it for the program's directory.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
