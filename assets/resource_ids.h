// Numbers of the executable's resources on Windows, read by the resource
// compiler (assets/derivar.rc.in) and by the Win32 backend's resource calls,
// hence macros.
#pragma once

// The game's icon: the window class shows it, and so does the desktop for
// the file (the lowest-numbered icon is the file's).
#define DERIVAR_ICON_RESOURCE 1
// The font atlas bitmap (its number is fixed by the renderer).
#define DERIVAR_FONT_ATLAS_RESOURCE 107
// The song module's bytes.
#define DERIVAR_SONG_RESOURCE 201
// The window icon as bare RGBA pixels, for windowIcon().
#define DERIVAR_WINDOW_ICON_RESOURCE 202
