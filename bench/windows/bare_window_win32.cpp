// The yardstick of bench_wine_window: a bare Win32 window of the main window's size (its client
// area, menu bar included, at the screen's dpi) holding 30 static controls, shown centred, with
// nothing behind it: no catalogue, no timer, no machine read.
#include <windows.h>

namespace
{

// The main window's client area in twips, and twips per pixel at 96 dpi.
constexpr int ClientWidthTwips = 9060;
constexpr int ClientHeightTwips = 6945;
constexpr int TwipsPerPixel = 15;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    SetProcessDPIAware(); // as the program's manifest declares
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"HostlensBareWindow";
    RegisterClassExW(&wc);

    const int width = MulDiv(ClientWidthTwips / TwipsPerPixel, dpi, 96);
    const int height = MulDiv(ClientHeightTwips / TwipsPerPixel, dpi, 96);
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, style, TRUE, 0); // the main window has a menu bar
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    HWND window = CreateWindowExW(
        0, wc.lpszClassName, L"Hostlens bare window", style,
        (GetSystemMetrics(SM_CXSCREEN) - frameWidth) / 2,
        (GetSystemMetrics(SM_CYSCREEN) - frameHeight) / 2, frameWidth, frameHeight, nullptr,
        nullptr, instance, nullptr);
    if (!window)
        return 1;
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < 30; ++i) {
        const int column = i / 15;
        const int row = i % 15;
        HWND label = CreateWindowExW(0, L"STATIC", L"Caption text:", WS_CHILD | WS_VISIBLE,
                                     8 + column * 300, 8 + row * 28, 280, 17, window, nullptr,
                                     instance, nullptr);
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
