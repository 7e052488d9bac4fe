#pragma once

#include <QString>

#include <string_view>

// A journal line's bytes as a message or a list shows them: invalid UTF-8, control characters
// and line separators as replacement characters, so that one line stays one line and no byte
// can act on the display; longer than `longest` characters, cut with an ellipsis.
QString shownLine(std::string_view bytes, qsizetype longest);
