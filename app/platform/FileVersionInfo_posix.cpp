#include "FileVersionReader.h"

#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace versioninfo {

namespace {

// ELF files. Every offset and size comes from the file and is checked against
// the file's size before use; nothing is read without a cap, whatever the
// headers claim. A file whose headers point outside itself is damaged and
// yields nothing, even if the note could still be found another way.

using Bytes = std::vector<unsigned char>;

constexpr std::uint64_t maxNoteBytes = 1u << 20;
constexpr std::uint64_t maxTableBytes = 4u << 20; // 65536 section headers of 64 bytes
constexpr std::uint64_t maxNameTableBytes = 1u << 20;

constexpr std::array<unsigned char, 4> elfMagic = {0x7F, 'E', 'L', 'F'};
constexpr std::string_view noteSection = ".note.timejournal.version";
constexpr std::string_view noteOwner{"timejournal", 12}; // with its terminating zero
constexpr std::uint32_t noteType = 1;

constexpr std::uint32_t shtNote = 7;
constexpr std::uint32_t shtNobits = 8;
constexpr std::uint32_t ptNote = 4;
constexpr std::uint64_t shnXindex = 0xFFFF;
constexpr std::uint64_t pnXnum = 0xFFFF;

enum class Search { Absent, Damaged, Found };

struct Outcome {
    Search search = Search::Absent;
    VersionData data;
};

Outcome damaged() {
    return {Search::Damaged, {}};
}

std::uint64_t number(const unsigned char* p, int width, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        const unsigned char byte = bigEndian ? p[i] : p[width - 1 - i];
        value = (value << 8) | byte;
    }
    return value;
}

// A cursor over bytes already in memory; a read past the end fails, and the
// cursor then stays failed.
class Cursor {
public:
    Cursor(const unsigned char* data, std::size_t size, bool bigEndian)
        : m_data(data), m_size(size), m_bigEndian(bigEndian) {}

    bool ok() const { return m_ok; }
    std::size_t position() const { return m_at; }

    std::uint32_t u16() { return std::uint32_t(take(2)); }
    std::uint32_t u32() { return std::uint32_t(take(4)); }

    // Returns the next `length` bytes, or nullptr when there are fewer left.
    const unsigned char* bytes(std::size_t length) {
        if (!m_ok || length > m_size - m_at) {
            m_ok = false;
            return nullptr;
        }
        const unsigned char* p = m_data + m_at;
        m_at += length;
        return p;
    }

    void skip(std::size_t length) { bytes(length); }

    // Padding is measured from the start of the cursor's bytes.
    void alignTo(std::size_t alignment) { skip((alignment - m_at % alignment) % alignment); }

private:
    std::uint64_t take(int width) {
        const unsigned char* p = bytes(std::size_t(width));
        return p ? number(p, width, m_bigEndian) : 0;
    }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_bigEndian;
    bool m_ok = true;
};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// A length-prefixed string from the note: `length` counts the terminating zero,
// which must be there. The text ends at the first zero.
std::optional<std::string_view> zeroTerminated(const unsigned char* p, std::size_t length) {
    if (p == nullptr || length == 0 || p[length - 1] != 0)
        return std::nullopt;
    const char* text = reinterpret_cast<const char*>(p);
    return std::string_view(text, std::strlen(text));
}

// Parses the whole descriptor before taking anything from it, so that damage
// anywhere in it leaves the result empty rather than half filled.
std::optional<VersionData> parseDescriptor(const unsigned char* p, std::size_t size,
                                           bool bigEndian) {
    Cursor c(p, size, bigEndian);
    c.skip(8 + 8 + 5 * 4); // fixed part: versions, flags mask, flags, OS, type, subtype
    const std::uint32_t translations = c.u16();
    const std::uint32_t tables = c.u16();
    if (!c.ok() || translations == 0)
        return std::nullopt;
    const std::uint32_t language = c.u16();
    const std::uint32_t codePage = c.u16();
    c.skip(std::size_t(translations - 1) * 4);
    if (!c.ok())
        return std::nullopt;
    const QByteArray wanted = tableNameFor(language, codePage).toLatin1();
    const std::string_view wantedTable(wanted.constData(), std::size_t(wanted.size()));

    struct Entry {
        std::string_view key;
        const unsigned char* value;
        std::size_t valueLength;
    };
    std::vector<Entry> chosen;
    bool tableFound = false;
    for (std::uint32_t t = 0; t < tables; ++t) {
        const std::uint32_t nameLength = c.u16();
        const std::uint32_t count = c.u16();
        const std::optional<std::string_view> name =
            zeroTerminated(c.bytes(nameLength), nameLength);
        c.alignTo(4);
        if (!c.ok() || !name)
            return std::nullopt;
        const bool take = !tableFound && equalsIgnoringAsciiCase(*name, wantedTable);
        tableFound = tableFound || take;
        for (std::uint32_t s = 0; s < count; ++s) {
            const std::uint32_t keyLength = c.u16();
            const std::uint32_t valueLength = c.u16();
            const std::optional<std::string_view> key =
                zeroTerminated(c.bytes(keyLength), keyLength);
            const unsigned char* value = c.bytes(valueLength);
            c.alignTo(4);
            if (!c.ok() || !key || (valueLength > 0 && !zeroTerminated(value, valueLength)))
                return std::nullopt;
            if (take)
                chosen.push_back({*key, value, valueLength});
        }
    }

    VersionData data;
    for (std::string_view wantedKey : reportedKeys) {
        const auto entry = std::find_if(chosen.begin(), chosen.end(), [&](const Entry& e) {
            return equalsIgnoringAsciiCase(e.key, wantedKey);
        });
        // A value stored with length 0 is no value; a lone zero is an empty one.
        if (entry == chosen.end() || entry->valueLength == 0)
            continue;
        data.categories << QString::fromLatin1(wantedKey.data(), qsizetype(wantedKey.size()));
        data.strings << QString::fromUtf8(*zeroTerminated(entry->value, entry->valueLength));
    }
    return data;
}

// Walks a run of notes (a note section or a PT_NOTE segment) looking for ours.
Outcome scanNotes(const Bytes& notes, std::uint64_t alignment, bool bigEndian) {
    const std::size_t pad = alignment == 8 ? 8 : 4;
    std::size_t at = 0;
    while (notes.size() - at >= 12) {
        Cursor c(notes.data() + at, notes.size() - at, bigEndian);
        const std::uint32_t nameSize = c.u32();
        const std::uint32_t descSize = c.u32();
        const std::uint32_t type = c.u32();
        const unsigned char* name = c.bytes(nameSize);
        c.alignTo(pad);
        const unsigned char* desc = c.bytes(descSize);
        if (!c.ok())
            return damaged();
        if (type == noteType && nameSize == noteOwner.size() &&
            std::memcmp(name, noteOwner.data(), noteOwner.size()) == 0) {
            std::optional<VersionData> data = parseDescriptor(desc, descSize, bigEndian);
            return data ? Outcome{Search::Found, std::move(*data)} : damaged();
        }
        c.alignTo(pad);
        if (!c.ok()) // the last note may end without its padding
            break;
        at += c.position();
    }
    return {};
}

class ElfReader {
public:
    explicit ElfReader(QFile& file)
        : m_file(file), m_fileSize(std::uint64_t(std::max<qint64>(file.size(), 0))) {}

    Outcome find() {
        Bytes header;
        if (!read(0, 16, 16, header) ||
            !std::equal(elfMagic.begin(), elfMagic.end(), header.begin()))
            return {};
        const unsigned elfClass = header[4];
        const unsigned encoding = header[5];
        if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2) || header[6] != 1)
            return {};
        m_wide = elfClass == 2;
        m_bigEndian = encoding == 2;
        if (!read(0, m_wide ? 64 : 52, 64, header))
            return damaged();

        const unsigned char* h = header.data();
        const std::uint64_t phoff = m_wide ? get(h + 32, 8) : get(h + 28, 4);
        const std::uint64_t shoff = m_wide ? get(h + 40, 8) : get(h + 32, 4);
        const unsigned char* counts = h + (m_wide ? 54 : 42);
        m_phentsize = get(counts, 2);
        m_phnum = get(counts + 2, 2);
        m_shentsize = get(counts + 4, 2);
        m_shnum = get(counts + 6, 2);
        m_shstrndx = get(counts + 8, 2);

        if (shoff != 0) {
            Outcome fromSections = findInSections(shoff);
            if (fromSections.search != Search::Absent)
                return fromSections;
        }
        // No section table, or no note section in it: the program headers still
        // say where the loaded notes are.
        return findInSegments(phoff);
    }

private:
    std::uint64_t get(const unsigned char* p, int width) const {
        return number(p, width, m_bigEndian);
    }

    // Reads exactly `length` bytes at `offset`, or fails when they are not all in
    // the file or there are more than `cap` of them.
    bool read(std::uint64_t offset, std::uint64_t length, std::uint64_t cap, Bytes& out) {
        if (length > cap || offset > m_fileSize || length > m_fileSize - offset)
            return false;
        out.assign(std::size_t(length), 0);
        if (length == 0)
            return true;
        return m_file.seek(qint64(offset)) &&
               m_file.read(reinterpret_cast<char*>(out.data()), qint64(length)) == qint64(length);
    }

    Outcome findInSections(std::uint64_t shoff) {
        const std::uint64_t entrySize = m_wide ? 64 : 40;
        if (m_shentsize < entrySize)
            return damaged();
        std::uint64_t count = m_shnum;
        std::uint64_t namesIndex = m_shstrndx;
        if (count == 0 || namesIndex == shnXindex) {
            // Too many sections for the ELF header: the real numbers are in section 0.
            Bytes first;
            if (!read(shoff, entrySize, entrySize, first))
                return damaged();
            if (count == 0)
                count = m_wide ? get(first.data() + 32, 8) : get(first.data() + 20, 4);
            if (namesIndex == shnXindex)
                namesIndex = get(first.data() + (m_wide ? 40 : 24), 4);
        }
        if (count == 0)
            return {};
        if (count > maxTableBytes / m_shentsize || namesIndex >= count)
            return damaged();
        Bytes table;
        if (!read(shoff, count * m_shentsize, maxTableBytes, table))
            return damaged();

        struct Section {
            std::uint64_t name, type, offset, size, alignment;
        };
        const auto section = [&](std::uint64_t i) {
            const unsigned char* s = table.data() + i * m_shentsize;
            if (m_wide)
                return Section{get(s, 4), get(s + 4, 4), get(s + 24, 8), get(s + 32, 8),
                               get(s + 48, 8)};
            return Section{get(s, 4), get(s + 4, 4), get(s + 16, 4), get(s + 20, 4),
                           get(s + 32, 4)};
        };

        const Section names = section(namesIndex);
        Bytes nameTable;
        if (names.type == shtNobits ||
            !read(names.offset, names.size, maxNameTableBytes, nameTable))
            return damaged();

        for (std::uint64_t i = 0; i < count; ++i) {
            const Section s = section(i);
            if (s.name >= nameTable.size() && !(i == 0 && s.name == 0))
                return damaged();
            if (s.type != shtNote)
                continue;
            const auto name = nameTable.begin() + std::ptrdiff_t(s.name);
            const auto nameEnd = std::find(name, nameTable.end(), 0);
            if (!std::equal(name, nameEnd, noteSection.begin(), noteSection.end()))
                continue;
            Bytes notes;
            if (!read(s.offset, s.size, maxNoteBytes, notes))
                return damaged();
            return scanNotes(notes, s.alignment, m_bigEndian);
        }
        return {};
    }

    Outcome findInSegments(std::uint64_t phoff) {
        if (phoff == 0 || m_phnum == 0 || m_phnum == pnXnum)
            return {};
        const std::uint64_t entrySize = m_wide ? 56 : 32;
        if (m_phentsize < entrySize)
            return damaged();
        Bytes table;
        if (!read(phoff, m_phnum * m_phentsize, maxTableBytes, table))
            return damaged();
        for (std::uint64_t i = 0; i < m_phnum; ++i) {
            const unsigned char* p = table.data() + i * m_phentsize;
            if (get(p, 4) != ptNote)
                continue;
            const std::uint64_t offset = m_wide ? get(p + 8, 8) : get(p + 4, 4);
            const std::uint64_t size = m_wide ? get(p + 32, 8) : get(p + 16, 4);
            const std::uint64_t alignment = m_wide ? get(p + 48, 8) : get(p + 28, 4);
            Bytes notes;
            if (!read(offset, size, maxNoteBytes, notes))
                return damaged();
            Outcome found = scanNotes(notes, alignment, m_bigEndian);
            if (found.search != Search::Absent)
                return found;
        }
        return {};
    }

    QFile& m_file;
    std::uint64_t m_fileSize;
    bool m_wide = false;
    bool m_bigEndian = false;
    std::uint64_t m_phentsize = 0, m_phnum = 0, m_shentsize = 0, m_shnum = 0, m_shstrndx = 0;
};

} // namespace

std::optional<VersionData> readVersionData(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Outcome outcome = ElfReader(file).find();
    if (outcome.search != Search::Found)
        return std::nullopt;
    return std::move(outcome.data);
}

} // namespace versioninfo
