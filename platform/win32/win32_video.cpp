#include "platform/video.h"
#include "platform/win32/dsound_owner.h"
#include "platform/win32/win32_internal.h"

#include <GL/gl.h>

#include <cstring>
#include <map>
#include <vector>

namespace platform {

using win32::toHwnd;

namespace {
HINSTANCE module = nullptr;

// What a window has besides itself: its own device context (the class is
// CS_OWNDC) and the GL context made on it.
struct Surface {
    HDC dc = nullptr;
    HGLRC context = nullptr;
    // The client size it was made with, and where its frame stood before
    // it last went full screen (empty when it never did).
    int width = 0;
    int height = 0;
    RECT framed{};
};
std::map<HWND, Surface> surfaces;

// The styles of a framed and of a full-screen window.
constexpr DWORD kFramedStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFramedExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
constexpr DWORD kFullStyle = WS_POPUP;
constexpr DWORD kFullExStyle = WS_EX_APPWINDOW;
constexpr DWORD kChildClipping = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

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
    win32::watchQuitRequests();
    // The desktop is always there for a program the user started.
    return DisplayStatus::Available;
}

void closeDisplay() {
    win32::stopWatchingQuitRequests();
}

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

namespace {
// The pixel format request: 32-bit (or the requested) RGBA, double-buffered,
// with a 16-bit (or the requested) depth buffer; every other field (channel
// bits and shifts, alpha, accumulation, stencil, auxiliary buffers, masks)
// stays 0.
PIXELFORMATDESCRIPTOR pixelRequest(const WindowRequest& request) {
    PIXELFORMATDESCRIPTOR pixels;
    std::memset(&pixels, 0, sizeof(pixels));
    pixels.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pixels.nVersion = 1;
    pixels.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pixels.iPixelType = PFD_TYPE_RGBA;
    pixels.cColorBits = static_cast<BYTE>(request.colourBits);
    pixels.cDepthBits = static_cast<BYTE>(request.depthBits);
    pixels.iLayerType = PFD_MAIN_PLANE;
    return pixels;
}

// The GL steps on a window just made, in order: its device context, the
// pixel format, the context, made current. The first that fails.
WindowStep makeGlSurface(HWND window, const WindowRequest& request, Surface& surface) {
    surface.dc = GetDC(window);
    if (surface.dc == nullptr) {
        return WindowStep::GetDeviceContext;
    }
    const PIXELFORMATDESCRIPTOR pixels = pixelRequest(request);
    const int format = ChoosePixelFormat(surface.dc, &pixels);
    if (format == 0) {
        return WindowStep::ChoosePixelFormat;
    }
    if (!SetPixelFormat(surface.dc, format, &pixels)) {
        return WindowStep::SetPixelFormat;
    }
    surface.context = wglCreateContext(surface.dc);
    if (surface.context == nullptr) {
        return WindowStep::CreateContext;
    }
    if (!wglMakeCurrent(surface.dc, surface.context)) {
        return WindowStep::MakeCurrent;
    }
    return WindowStep::None;
}
} // namespace

Window* createWindow(const WindowRequest& request, WindowStep& failed) {
    DWORD style = request.fullscreen ? kFullStyle : kFramedStyle;
    DWORD exStyle = request.fullscreen ? kFullExStyle : kFramedExStyle;
    // The client area is the requested size; the frame comes on top.
    RECT rect{0, 0, request.width, request.height};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    HWND window = CreateWindowExA(exStyle, win32::kWindowClassName, request.title.c_str(),
                                  style | kChildClipping, 0, 0, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, nullptr, module, nullptr);
    if (window == nullptr) {
        failed = WindowStep::OpenWindow;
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
    Surface& surface = surfaces[window];
    surface.width = request.width;
    surface.height = request.height;
    failed = makeGlSurface(window, request, surface);
    return reinterpret_cast<Window*>(window);
}

unsigned destroyWindow(Window* window) {
    HWND hwnd = toHwnd(window);
    if (hwnd == nullptr) {
        return 0;
    }
    unsigned failed = 0;
    const Surface surface = surfaces[hwnd];
    surfaces.erase(hwnd);
    if (surface.context != nullptr) {
        if (!wglMakeCurrent(nullptr, nullptr)) {
            failed |= kReleaseCurrent;
        }
        // A later context looks its swap control up again.
        swapProbed = false;
        wglSwapIntervalEXT = nullptr;
        wglGetSwapIntervalEXT = nullptr;
        if (!wglDeleteContext(surface.context)) {
            failed |= kDeleteContext;
        }
    }
    if (surface.dc != nullptr && ReleaseDC(hwnd, surface.dc) != 1) {
        failed |= kReleaseDeviceContext;
    }
    win32::setSoundOwner(nullptr);
    if (DestroyWindow(hwnd) == 0) {
        failed |= kDestroyWindow;
    } else if (requestIcon != nullptr) {
        DestroyIcon(requestIcon);
        requestIcon = nullptr;
    }
    return failed;
}

// The window keeps its handle, so its device context and the GL context
// made on it, with every texture and list, live on: only the styles and the
// placement change.
bool setFullscreen(Window* window, bool fullscreen) {
    HWND hwnd = toHwnd(window);
    auto found = surfaces.find(hwnd);
    if (found == surfaces.end()) {
        return false;
    }
    Surface& surface = found->second;
    const DWORD visible = GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE;
    // Full screen, the client is the whole mode, which is the size the
    // window was made with.
    RECT rect{0, 0, surface.width, surface.height};
    if (fullscreen) {
        GetWindowRect(hwnd, &surface.framed);
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(kFullStyle | kChildClipping | visible));
        SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG>(kFullExStyle));
    } else {
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(kFramedStyle | kChildClipping | visible));
        SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG>(kFramedExStyle));
        rect = surface.framed;
        if (IsRectEmpty(&rect)) {
            // Made full screen: the frame goes around the size it was made with.
            rect = RECT{0, 0, surface.width, surface.height};
            AdjustWindowRectEx(&rect, kFramedStyle, FALSE, kFramedExStyle);
            OffsetRect(&rect, -rect.left, -rect.top);
        }
    }
    // SWP_FRAMECHANGED makes the system take the new styles; WM_SIZE follows
    // with the new client size.
    return SetWindowPos(hwnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER) != 0;
}

void showWindow(Window* window) {
    HWND hwnd = toHwnd(window);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
}

bool swapBuffers(Window* window) {
    auto found = surfaces.find(toHwnd(window));
    return found != surfaces.end() && SwapBuffers(found->second.dc) != 0;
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
