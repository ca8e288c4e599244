// The window's interface font. On Windows the system's own, Segoe UI, with Microsoft YaHei UI for
// Chinese, and Liberation Sans where neither is installed (Wine): Qt would otherwise take the
// dialog font of older Windows (MS Shell Dlg, which names Tahoma), and where that is missing too,
// any font at all, down to a mathematical one whose line box hides the text of an input field.
// On Linux the desktop's font (fontconfig) is kept. Before the first window is made.
#pragma once

namespace quillet {

void UseInterfaceFont();

}  // namespace quillet
