#pragma once

#include <optional>

class QWidget;

// Whether the system's own frame of a shown top-level window lets the user resize or maximise
// it; nothing where the window system leaves that to a window manager the test cannot ask.
std::optional<bool> frameLetsTheWindowGrow(QWidget& window);
