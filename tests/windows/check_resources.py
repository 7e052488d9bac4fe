#!/usr/bin/env python3
"""Reads timejournal.exe with a PE reader of its own and checks what the program carries:
one self-contained window program, the icon group MAINICON with its six images, the manifest,
and the version resource with exactly its strings, each empty one stored as a lone zero.

Usage: check_resources.py timejournal.exe FILE_VERSION PRODUCT_VERSION
"""
import struct
import sys

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SUBSYSTEM_WINDOWS_GUI = 2
KEYS = ["Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName",
        "LegalCopyright", "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion"]
# DLLs that come with Windows; anything else would have to ship beside the program.
SYSTEM_PREFIXES = ("api-ms-win-", "advapi32", "authz", "comdlg32", "d3d", "dwmapi", "dwrite", "dxgi",
                   "gdi32", "imm32", "kernel32", "msvcrt", "netapi32", "ole32", "oleaut32", "shcore",
                   "shell32", "shlwapi", "user32", "userenv", "uxtheme", "version", "winmm", "ws2_32",
                   "wtsapi32")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def resources(pe, type_id):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == type_id:
            for name in entry.directory.entries:
                for language in name.directory.entries:
                    data = language.data.struct
                    yield name, pe.get_data(data.OffsetToData, data.Size)


def version_node(data, offset):
    """One node of VS_VERSIONINFO: (key, value length, value bytes, children, end)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = data[value_start:value_start + value_bytes]
    children = []
    child = (value_start + value_bytes + 3) & ~3
    while child < end:
        node = version_node(data, child)
        children.append(node)
        child = (node[4] + 3) & ~3
    return key, value_length, value, children, end


def numbers(version):
    parts = [int(p) for p in version.split(".")] + [0, 0, 0]
    return parts[:4]


def main():
    path, file_version, product_version = sys.argv[1:4]
    pe = pefile.PE(path)
    check(pe.OPTIONAL_HEADER.Subsystem == SUBSYSTEM_WINDOWS_GUI, "not a window program")
    imports = [entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT]
    foreign = [dll for dll in imports if not dll.startswith(SYSTEM_PREFIXES)]
    check(not foreign, "imports DLLs that do not come with Windows: %s" % foreign)

    groups = {str(name.name) if name.name else name.id: data for name, data in resources(pe, RT_GROUP_ICON)}
    check("MAINICON" in groups, "no icon group MAINICON: %s" % list(groups))
    if "MAINICON" in groups:
        data = groups["MAINICON"]
        count = struct.unpack_from("<HHH", data, 0)[2]
        sizes = sorted(data[6 + 14 * i] or 256 for i in range(count))
        check(sizes == [16, 32, 48, 64, 128, 256], "MAINICON holds sizes %s" % sizes)

    manifests = [data for _, data in resources(pe, RT_MANIFEST)]
    check(len(manifests) == 1, "%d manifests" % len(manifests))
    if manifests:
        text = manifests[0].decode("utf-8")
        check('name="Microsoft.Windows.Common-Controls"' in text and 'version="6.0.0.0"' in text,
              "the manifest asks for no common controls 6.0.0.0")
        check('level="asInvoker"' in text and 'uiAccess="false"' in text, "the manifest asks for more than asInvoker")

    versions = [data for _, data in resources(pe, RT_VERSION)]
    check(len(versions) == 1, "%d version resources" % len(versions))
    if versions:
        key, _, fixed, children, _ = version_node(versions[0], 0)
        check(key == "VS_VERSION_INFO", "root key %r" % key)
        (signature, _, file_ms, file_ls, product_ms, product_ls, flags_mask, flags, os, file_type,
         subtype) = struct.unpack_from("<11I", fixed, 0)
        check(signature == 0xFEEF04BD, "no fixed file information")
        check([file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF] == numbers(file_version),
              "fixed file version differs")
        check([product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF]
              == numbers(product_version), "fixed product version differs")
        check((flags_mask, flags, os, file_type, subtype) == (0, 0, 0, 0, 0), "flags, OS or type not zero")
        by_key = {child[0]: child for child in children}
        tables = by_key.get("StringFileInfo", (None, 0, b"", []))[3]
        check([t[0] for t in tables] == ["041904E3"], "string tables %s" % [t[0] for t in tables])
        if tables:
            strings = tables[0][3]
            check([s[0] for s in strings] == KEYS, "keys %s" % [s[0] for s in strings])
            expected = {"FileVersion": file_version, "ProductVersion": product_version}
            for name, length, value, _, _ in strings:
                text = expected.get(name, "")
                check(length == len(text) + 1, "%s has length %d" % (name, length))
                check(value.decode("utf-16-le") == text + "\0", "%s is %r" % (name, value))
        variables = by_key.get("VarFileInfo", (None, 0, b"", []))[3]
        translation = [v[2] for v in variables if v[0] == "Translation"]
        check(translation == [struct.pack("<HH", 0x0419, 0x04E3)], "translation %s" % translation)

    for failure in failures:
        print("FAIL:", failure)
    print("%s: %s" % (path, "resources as expected" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
