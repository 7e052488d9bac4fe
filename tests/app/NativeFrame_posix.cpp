/*
 * Gives no answer for any window; callers must read that as unknown, not as false.
 */
#include "NativeFrame.h"

std::optional<bool> frameLetsTheWindowGrow(QWidget&) { return std::nullopt; }
