#include "shortcutkey.h"

#include <QKeyEvent>

namespace ShortcutKey {

int of(const QKeyEvent* event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
    // XKB keycodes (X11, Wayland) 10 to 19 are the top row's 1 to 0.
    const quint32 code = event->nativeScanCode();
    if (code >= 10 && code <= 19)
        return Qt::Key_0 + int((code - 9) % 10);
#endif
    return key;
}

} // namespace ShortcutKey
