#include "platform/video.h"
#include "platform/win32/dsound_owner.h"
#include "platform/win32/win32_internal.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace platform {

using win32::toHdc;
using win32::toHglrc;
using win32::toHwnd;

namespace {
HINSTANCE module = nullptr;

// The pixel format request, filled by choosePixelFormat() and handed to
// SetPixelFormat() for the format it chose.
PIXELFORMATDESCRIPTOR pixelRequest{};

// The icon set on the window from the request's pixels, destroyed with it.
HICON requestIcon = nullptr;

// The swap-interval entry points of the current context: looked up the first
// time they are wanted, both null when the extension is missing.
using SwapIntervalSetter = BOOL(WINAPI*)(int);
using SwapIntervalGetter = int(WINAPI*)();
bool swapProbed = false;
SwapIntervalSetter wglSwapIntervalEXT = nullptr;
SwapIntervalGetter wglGetSwapIntervalEXT = nullptr;

bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    // Whole words only: one name may begin another.
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

// The extension is listed among the GL extensions by older drivers and in
// the WGL extension string by newer ones; either will do.
void probeSwapControl() {
    if (swapProbed) {
        return;
    }
    swapProbed = true;
    const char* name = "WGL_EXT_swap_control";
    bool found = hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
    if (!found) {
        using ExtensionsString = const char*(WINAPI*)();
        auto wglExtensions = reinterpret_cast<ExtensionsString>(
            reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringEXT")));
        found = wglExtensions != nullptr && hasExtension(wglExtensions(), name);
    }
    if (found) {
        wglSwapIntervalEXT = reinterpret_cast<SwapIntervalSetter>(
            reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
        wglGetSwapIntervalEXT = reinterpret_cast<SwapIntervalGetter>(
            reinterpret_cast<void*>(wglGetProcAddress("wglGetSwapIntervalEXT")));
    }
}

// An icon made from RGBA pixels: a 32-bit colour bitmap whose alpha shapes
// it, and an all-zero mask that the alpha overrides.
HICON makeIcon(const WindowIcon& icon) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = icon.width;
    info.bmiHeader.biHeight = -icon.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (colour == nullptr) {
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::size_t pixels = static_cast<std::size_t>(icon.width) * icon.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* in = icon.rgba + 4 * i;
        out[4 * i + 0] = in[2];
        out[4 * i + 1] = in[1];
        out[4 * i + 2] = in[0];
        out[4 * i + 3] = in[3];
    }
    // Mask rows are whole 16-bit words.
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>((icon.width + 15) / 16 * 2) *
                                    icon.height);
    HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, zeros.data());
    ICONINFO parts{TRUE, 0, 0, mask, colour};
    HICON made = mask != nullptr ? CreateIconIndirect(&parts) : nullptr;
    DeleteObject(colour);
    if (mask != nullptr) {
        DeleteObject(mask);
    }
    return made;
}
} // namespace

DisplayStatus openDisplay(std::string&) {
    // The desktop is always there for a program the user started.
    return DisplayStatus::Available;
}

void closeDisplay() {}

// Nothing breaks a window's connection to the desktop on Windows, so there is
// never a loss to report: the hook is not kept.
void setDisplayLostHook(void (*)()) {}

bool registerWindowClass() {
    module = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = win32::windowProcedure;
    windowClass.hInstance = module;
    // The game's own icon; the system's generic one should it be missing.
    windowClass.hIcon = LoadIconA(module, MAKEINTRESOURCEA(DERIVAR_ICON_RESOURCE));
    if (windowClass.hIcon == nullptr) {
        windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    }
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = win32::kWindowClassName;
    return RegisterClassA(&windowClass) != 0;
}

bool unregisterWindowClass() {
    return UnregisterClassA(win32::kWindowClassName, module) != 0;
}

bool changeDisplayMode(int width, int height, int bits) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    // Written but not flagged: the refresh rate is the driver's choice.
    mode.dmDisplayFrequency = 60;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void restoreDisplayMode() {
    ChangeDisplaySettingsA(nullptr, 0);
}

void showCursor(bool shown) {
    ShowCursor(shown ? TRUE : FALSE);
}

Window* createWindow(const WindowRequest& request) {
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    if (request.fullscreen) {
        style = WS_POPUP;
        exStyle = WS_EX_APPWINDOW;
    }
    // The client area is the requested size; the frame comes on top.
    RECT rect{0, 0, request.width, request.height};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    HWND window =
        CreateWindowExA(exStyle, win32::kWindowClassName, request.title.c_str(),
                        style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, rect.right - rect.left,
                        rect.bottom - rect.top, nullptr, nullptr, module, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    if (request.icon.rgba != nullptr && request.icon.width > 0 && request.icon.height > 0) {
        requestIcon = makeIcon(request.icon);
        if (requestIcon != nullptr) {
            SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(requestIcon));
        }
    }
    // The sound device opened from now on is the window's.
    win32::setSoundOwner(window);
    return reinterpret_cast<Window*>(window);
}

bool destroyWindow(Window* window) {
    win32::setSoundOwner(nullptr);
    bool destroyed = DestroyWindow(toHwnd(window)) != 0;
    if (destroyed && requestIcon != nullptr) {
        DestroyIcon(requestIcon);
        requestIcon = nullptr;
    }
    return destroyed;
}

Drawable* getDrawable(Window* window) {
    return reinterpret_cast<Drawable*>(GetDC(toHwnd(window)));
}

bool releaseDrawable(Window* window, Drawable* drawable) {
    return ReleaseDC(toHwnd(window), toHdc(drawable)) == 1;
}

int choosePixelFormat(Drawable* drawable, const PixelFormatRequest& request) {
    // Every field not set here (channel bits and shifts, alpha,
    // accumulation, stencil, auxiliary buffers, masks) stays 0.
    std::memset(&pixelRequest, 0, sizeof(pixelRequest));
    pixelRequest.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pixelRequest.nVersion = 1;
    pixelRequest.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (request.doubleBuffer) {
        pixelRequest.dwFlags |= PFD_DOUBLEBUFFER;
    }
    pixelRequest.iPixelType = PFD_TYPE_RGBA;
    pixelRequest.cColorBits = static_cast<BYTE>(request.colourBits);
    pixelRequest.cDepthBits = static_cast<BYTE>(request.depthBits);
    pixelRequest.iLayerType = PFD_MAIN_PLANE;
    return ChoosePixelFormat(toHdc(drawable), &pixelRequest);
}

bool setPixelFormat(Drawable* drawable, int format) {
    return SetPixelFormat(toHdc(drawable), format, &pixelRequest) != 0;
}

GlContext* createContext(Drawable* drawable) {
    return reinterpret_cast<GlContext*>(wglCreateContext(toHdc(drawable)));
}

bool makeCurrent(Drawable* drawable, GlContext* context) {
    return wglMakeCurrent(toHdc(drawable), toHglrc(context)) != 0;
}

bool deleteContext(GlContext* context) {
    // A later context looks its swap control up again.
    swapProbed = false;
    wglSwapIntervalEXT = nullptr;
    wglGetSwapIntervalEXT = nullptr;
    return wglDeleteContext(toHglrc(context)) != 0;
}

void showWindow(Window* window) {
    HWND hwnd = toHwnd(window);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
}

bool swapBuffers(Drawable* drawable) {
    return SwapBuffers(toHdc(drawable)) != 0;
}

bool setSwapInterval(int interval) {
    probeSwapControl();
    return wglSwapIntervalEXT != nullptr && wglSwapIntervalEXT(interval) != 0;
}

int getSwapInterval() {
    probeSwapControl();
    return wglGetSwapIntervalEXT != nullptr ? wglGetSwapIntervalEXT() : 0;
}

} // namespace platform
