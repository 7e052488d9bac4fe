# Puts file and product version data into an executable, where TFileVersionInfo
# (app/platform/FileVersionInfo.*) finds it again at run time.
#
#   timejournal_embed_version(<target> FILE_VERSION <a.b.c.d> PRODUCT_VERSION <a.b.c.d>)
#
# Windows builds get a VERSIONINFO resource made from resources/version.rc.in.
# ELF builds get the same strings as a note in the allocated section
# ".note.timejournal.version". An allocated section is part of the loaded image,
# so `strip` keeps it, and it also lands in a PT_NOTE segment, where the reader
# still finds it when the section headers are gone.
#
# Note layout. The note header is the usual ELF one (namesz, descsz, type, each a
# 32-bit word), owner name "timejournal" (12 bytes with its zero), type 1.
# Every number in the descriptor is in the byte order of the ELF file:
#
#   u16[4] file version       (a, b, c, d)
#   u16[4] product version
#   u32    flags mask, flags, OS, file type, file subtype
#   u16    translation count, u16 table count
#   translation count x (u16 language, u16 code page)
#   table count x:
#     u16 name length, u16 string count, name bytes, zero padding to 4
#     string count x:
#       u16 key length, u16 value length, key bytes, value bytes, zero padding to 4
#
# Offsets for the padding count from the start of the descriptor. Key, name and
# value lengths are byte counts that include the terminating zero, so an empty
# value stored on purpose has length 1; length 0 means "no value". Text is UTF-8.

include_guard(GLOBAL)

# Splits "a.b.c.d" (one to four numbers up to 65535; missing ones count as 0).
function(_timejournal_version_parts what version out_var)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR
      "timejournal_embed_version: ${what} '${version}' is not a version of the form a.b.c.d")
  endif()
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  foreach(part IN LISTS parts)
    if(part GREATER 65535)
      message(FATAL_ERROR
        "timejournal_embed_version: ${what} '${version}' has a part above 65535")
    endif()
  endforeach()
  # Drop leading zeros so that "08" does not become an octal literal in C++.
  set(numbers "")
  foreach(part IN LISTS parts)
    math(EXPR part "${part}")
    list(APPEND numbers "${part}")
  endforeach()
  set(${out_var} "${numbers}" PARENT_SCOPE)
endfunction()

# Writes the Windows resource script for the given versions to <output>.
# Kept apart from timejournal_embed_version() so that the tests can check the
# script on any host that has a resource compiler.
function(timejournal_configure_version_rc output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE_VERSION;PRODUCT_VERSION" "")
  if(NOT arg_FILE_VERSION OR NOT arg_PRODUCT_VERSION)
    message(FATAL_ERROR
      "timejournal_configure_version_rc: FILE_VERSION and PRODUCT_VERSION are both needed")
  endif()
  _timejournal_version_parts(FILE_VERSION "${arg_FILE_VERSION}" file_parts)
  _timejournal_version_parts(PRODUCT_VERSION "${arg_PRODUCT_VERSION}" product_parts)
  string(REPLACE ";" "," TIMEJOURNAL_RC_FILE_VERSION_NUMBERS "${file_parts}")
  string(REPLACE ";" "," TIMEJOURNAL_RC_PRODUCT_VERSION_NUMBERS "${product_parts}")
  set(TIMEJOURNAL_RC_FILE_VERSION "${arg_FILE_VERSION}")
  set(TIMEJOURNAL_RC_PRODUCT_VERSION "${arg_PRODUCT_VERSION}")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../resources/version.rc.in" "${output}" @ONLY)
endfunction()

# The note is laid out by constexpr code at compile time, so that the byte order
# and the lengths come from the compiler that builds the target rather than from
# string arithmetic here. Kept in a global property so that the function works
# from any directory, whichever one included this file.
set_property(GLOBAL PROPERTY _TIMEJOURNAL_VERSION_NOTE_SOURCE [=[
// Made by timejournal_embed_version() for @TIMEJOURNAL_NOTE_TARGET@; edits are overwritten.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

struct VersionString {
    std::string_view key;
    std::string_view value;
};

constexpr std::uint16_t fileVersion[4] = {@TIMEJOURNAL_NOTE_FILE_PARTS@};
constexpr std::uint16_t productVersion[4] = {@TIMEJOURNAL_NOTE_PRODUCT_PARTS@};
constexpr std::uint16_t language = 0x0419;
constexpr std::uint16_t codePage = 0x04E3;
constexpr std::string_view tableName = "041904E3";
// The same strings, in the same order, as resources/version.rc.in.
constexpr VersionString strings[] = {
    {"Comments", ""},
    {"CompanyName", ""},
    {"FileDescription", ""},
    {"FileVersion", "@TIMEJOURNAL_NOTE_FILE_VERSION@"},
    {"InternalName", ""},
    {"LegalCopyright", ""},
    {"LegalTrademarks", ""},
    {"OriginalFilename", ""},
    {"ProductName", ""},
    {"ProductVersion", "@TIMEJOURNAL_NOTE_PRODUCT_VERSION@"},
};
constexpr std::string_view owner{"timejournal", 12}; // with its terminating zero
constexpr std::uint32_t noteType = 1;

constexpr std::size_t padded(std::size_t n) { return (n + 3) / 4 * 4; }

constexpr std::size_t descriptorSize()
{
    std::size_t size = 8 + 8 + 5 * 4 + 4 + 4 + 4 + padded(tableName.size() + 1);
    for (const VersionString& s : strings)
        size += 4 + padded(s.key.size() + 1 + s.value.size() + 1);
    return size;
}

constexpr std::size_t noteSize = 12 + padded(owner.size()) + descriptorSize();

class NoteWriter {
public:
    constexpr void u16(std::uint16_t v) { put(v, 2); }
    constexpr void u32(std::uint32_t v) { put(v, 4); }
    constexpr void text(std::string_view s)
    {
        for (char c : s)
            bytes[at++] = static_cast<unsigned char>(c);
    }
    constexpr void zeroTo4(std::size_t from)
    {
        while ((at - from) % 4 != 0)
            bytes[at++] = 0;
    }
    constexpr std::size_t position() const { return at; }

    std::array<unsigned char, noteSize> bytes{};

private:
    constexpr void put(std::uint32_t v, int width)
    {
        for (int i = 0; i < width; ++i) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            const int shift = 8 * (width - 1 - i);
#else
            const int shift = 8 * i;
#endif
            bytes[at++] = static_cast<unsigned char>(v >> shift);
        }
    }

    std::size_t at = 0;
};

constexpr std::array<unsigned char, noteSize> buildNote()
{
    NoteWriter w;
    w.u32(static_cast<std::uint32_t>(owner.size()));
    w.u32(static_cast<std::uint32_t>(descriptorSize()));
    w.u32(noteType);
    w.text(owner);
    w.zeroTo4(0);
    const std::size_t descriptor = w.position();
    for (std::uint16_t part : fileVersion)
        w.u16(part);
    for (std::uint16_t part : productVersion)
        w.u16(part);
    for (int i = 0; i < 5; ++i)
        w.u32(0); // flags mask, flags, OS, file type, file subtype
    w.u16(1);     // translations
    w.u16(1);     // tables
    w.u16(language);
    w.u16(codePage);
    w.u16(static_cast<std::uint16_t>(tableName.size() + 1));
    w.u16(static_cast<std::uint16_t>(std::size(strings)));
    w.text(tableName);
    w.text(std::string_view{"", 1});
    w.zeroTo4(descriptor);
    for (const VersionString& s : strings) {
        w.u16(static_cast<std::uint16_t>(s.key.size() + 1));
        w.u16(static_cast<std::uint16_t>(s.value.size() + 1));
        w.text(s.key);
        w.text(std::string_view{"", 1});
        w.text(s.value);
        w.text(std::string_view{"", 1});
        w.zeroTo4(descriptor);
    }
    return w.bytes;
}

} // namespace

// "used" keeps the compiler from dropping an object nothing refers to, "retain"
// keeps the linker's --gc-sections from dropping its section.
#if defined(__has_attribute)
#if __has_attribute(retain)
#define TIMEJOURNAL_RETAIN __attribute__((retain))
#endif
#endif
#ifndef TIMEJOURNAL_RETAIN
#define TIMEJOURNAL_RETAIN
#endif

__attribute__((section(".note.timejournal.version"), used, aligned(4))) TIMEJOURNAL_RETAIN
const std::array<unsigned char, noteSize> timejournal_version_note = buildNote();
]=])

function(timejournal_embed_version target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE_VERSION;PRODUCT_VERSION" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR
      "timejournal_embed_version: unexpected arguments '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "timejournal_embed_version: '${target}' is not a target")
  endif()
  if(NOT arg_FILE_VERSION OR NOT arg_PRODUCT_VERSION)
    message(FATAL_ERROR
      "timejournal_embed_version: FILE_VERSION and PRODUCT_VERSION are both needed")
  endif()
  _timejournal_version_parts(FILE_VERSION "${arg_FILE_VERSION}" file_parts)
  _timejournal_version_parts(PRODUCT_VERSION "${arg_PRODUCT_VERSION}" product_parts)

  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_version")
  if(WIN32)
    timejournal_configure_version_rc("${out_dir}/version.rc"
      FILE_VERSION "${arg_FILE_VERSION}" PRODUCT_VERSION "${arg_PRODUCT_VERSION}")
    target_sources(${target} PRIVATE "${out_dir}/version.rc")
    # The reader asks the system for the resource through the version API.
    target_link_libraries(${target} PRIVATE version)
  elseif(APPLE)
    message(WARNING "timejournal_embed_version: ${target} gets no version data on this platform")
  else()
    set(TIMEJOURNAL_NOTE_TARGET "${target}")
    set(TIMEJOURNAL_NOTE_FILE_VERSION "${arg_FILE_VERSION}")
    set(TIMEJOURNAL_NOTE_PRODUCT_VERSION "${arg_PRODUCT_VERSION}")
    string(REPLACE ";" ", " TIMEJOURNAL_NOTE_FILE_PARTS "${file_parts}")
    string(REPLACE ";" ", " TIMEJOURNAL_NOTE_PRODUCT_PARTS "${product_parts}")
    get_property(template GLOBAL PROPERTY _TIMEJOURNAL_VERSION_NOTE_SOURCE)
    file(CONFIGURE OUTPUT "${out_dir}/version_note.cpp" CONTENT "${template}" @ONLY)
    target_sources(${target} PRIVATE "${out_dir}/version_note.cpp")
    # The note is plain bytes: no unity-build merging, no precompiled header.
    set_source_files_properties("${out_dir}/version_note.cpp" TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
                 SKIP_AUTOGEN ON)
  endif()
endfunction()
