/*
 * Reads the native window's style bits; either a maximise box or a sizing border is enough for
 * true.
 */
#include "NativeFrame.h"

#include <QWidget>

#include <windows.h>

std::optional<bool> frameLetsTheWindowGrow(QWidget& window) {
    const auto style = ::GetWindowLongPtrW(reinterpret_cast<HWND>(window.winId()), GWL_STYLE);
    return (style & (WS_MAXIMIZEBOX | WS_THICKFRAME)) != 0;
}
