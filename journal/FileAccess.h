#pragma once

// What the platforms' file access has in common: its messages and the names of its
// temporary files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "journal/JournalFile.h"

namespace journal::detail {

[[noreturn]] void failCreate(std::string_view name);
[[noreturn]] void failOpen(std::string_view name);
// What a failed write left of the file, said only where it is certain.
enum class FileLeft { NotSaid, AsItWas, PerhapsHalfWritten };
[[noreturn]] void failWrite(std::string_view name, std::string_view reason, FileLeft left = FileLeft::NotSaid);
[[noreturn]] void failRead(std::string_view name, std::string_view reason);
[[noreturn]] void failTooLarge(std::string_view name, std::uintmax_t limit);

// Follows symbolic links to the file that is really written, so that replacing it keeps
// the link. A dangling link names the file to create.
std::filesystem::path followLinks(std::filesystem::path path);

// A fresh name for the temporary file that becomes `target`: ".<name>.<16 hex digits>.tmp".
std::string temporaryName(const std::filesystem::path& target);

// Removes the temporary files in `directory` that isTemporaryName gives for `targetName`, as
// long as no running save holds them: the platform's own test of that.
void removeStaleTemporaries(const std::filesystem::path& directory, std::string_view targetName);

// True for exactly the names temporaryName gives for a target called `targetName`, or for
// any target when `targetName` is empty.
bool isTemporaryName(std::string_view name, std::string_view targetName);

// Calls `write` with the pieces' bytes in order, in blocks of about a mebibyte: small pieces
// are gathered into one block first, so that a journal of thousands of pieces costs a few
// writes rather than one system call per piece. Returns the first error other than `ok`
// that `write` returns, at once.
template <class Error, class Write> Error writeInBlocks(BytePieces pieces, Error ok, Write&& write) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::string block;
    for (std::string_view piece : pieces) {
        if (!block.empty() && block.size() + piece.size() > kBlock) {
            if (const Error error = write(std::string_view(block)); error != ok) {
                return error;
            }
            block.clear();
        }
        if (piece.size() >= kBlock) {
            if (const Error error = write(piece); error != ok) {
                return error;
            }
        } else {
            block.reserve(kBlock);
            block += piece;
        }
    }
    return block.empty() ? ok : write(std::string_view(block));
}

} // namespace journal::detail
