#pragma once
// The key a shortcut is matched by, the same on every keyboard layout. A top-row key
// is its digit: with Shift it types something else on most layouts ("*" on a US one,
// "(" on a German one), while a French one types "&", "é", "\"" without Shift and
// needs Shift for the digit itself; but the digits sit on the same keys of the top row
// everywhere. Every other key is the key Qt names.
//
// API
//   if (ShortcutKey::of(event) == Qt::Key_1 && ...)     Ctrl+1 on any layout

class QKeyEvent;

namespace ShortcutKey {

int of(const QKeyEvent* event);

} // namespace ShortcutKey
