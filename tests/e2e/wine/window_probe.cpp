// Reads a running program's windows from outside, through the same Win32 calls any other
// program could make, for the end-to-end tests to compare against what a person would see:
//   window_probe window CAPTION   the visible top-level window of that caption (not a message
//                                 box): its frame and client area on the screen, the work
//                                 area, its style, whether it is the foreground window, its
//                                 focused control, then one line per control
//   window_probe boxes CAPTION    one line per visible message box of the program that shows the
//                                 window CAPTION: the box's caption and its text
//   window_probe items CAPTION L T  the entries of the combo box at client point (L, T)
//   window_probe version FILE     the file version in the program's version resource
//   window_probe manifest FILE    the program's application manifest (resource 1 of type 24)
// Lines are UTF-8; rectangles are left top right bottom, controls' in client coordinates.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

std::string Utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring Wide(const char *utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    return out;
}

// A window's text through WM_GETTEXT, which also reaches another process's controls; with a
// deadline, so a program that hangs fails the test instead of hanging it.
std::wstring TextOf(HWND hwnd)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return L"?";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &got))
        return L"?";
    text.resize(got);
    for (wchar_t &c : text)
        if (c == L'\n' || c == L'\r')
            c = L' ';
    return text;
}

std::string ClassOf(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

bool IsMessageBox(HWND hwnd)
{
    return ClassOf(hwnd) == "#32770";
}

struct Search {
    std::wstring caption;
    std::vector<HWND> found;
    bool boxes;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM data)
{
    auto *search = reinterpret_cast<Search *>(data);
    if (!IsWindowVisible(hwnd) || IsMessageBox(hwnd) != search->boxes)
        return TRUE;
    if (search->boxes || TextOf(hwnd) == search->caption)
        search->found.push_back(hwnd);
    return TRUE;
}

std::vector<HWND> Windows(const std::wstring &caption, bool boxes)
{
    Search search{caption, {}, boxes};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

RECT InClient(HWND parent, HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

int ShowWindowFacts(const char *caption)
{
    const std::vector<HWND> found = Windows(Wide(caption), false);
    if (found.empty()) {
        std::printf("none\n");
        return 1;
    }
    HWND main = found.front();
    RECT frame{}, client{};
    GetWindowRect(main, &frame);
    GetClientRect(main, &client);
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    std::printf("count %zu\n", found.size());
    std::printf("frame %ld %ld %ld %ld\n", frame.left, frame.top, frame.right, frame.bottom);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    std::printf("workarea %ld %ld %ld %ld\n", work.left, work.top, work.right, work.bottom);
    std::printf("style %08lx\n", static_cast<unsigned long>(GetWindowLongW(main, GWL_STYLE)));
    std::printf("foreground %s\n", GetForegroundWindow() == main ? "yes" : "no");
    HWND focus = nullptr;
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &gui))
        focus = gui.hwndFocus;
    if (focus && GetParent(focus) != main && IsChild(main, focus))
        focus = GetParent(focus); // a combo box's edit field counts as the combo box
    if (focus && IsChild(main, focus)) {
        const RECT r = InClient(main, focus);
        std::printf("focus %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    } else {
        std::printf("focus none\n");
    }
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT r = InClient(main, child);
        std::printf("control %s %ld %ld %ld %ld %08lx %d|%s\n", ClassOf(child).c_str(), r.left,
                    r.top, r.right, r.bottom,
                    static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)),
                    IsWindowEnabled(child) ? 1 : 0, Utf8(TextOf(child)).c_str());
    }
    return 0;
}

DWORD ProcessOf(HWND hwnd)
{
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    return process;
}

int ShowBoxes(const char *caption)
{
    const std::vector<HWND> found = Windows(Wide(caption), false);
    if (found.empty())
        return 1;
    const DWORD program = ProcessOf(found.front());
    for (HWND box : Windows(L"", true)) {
        if (ProcessOf(box) != program)
            continue;
        std::string text;
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (ClassOf(c) == "Static" && GetWindowTextLengthW(c) > 0) {
                if (!text.empty())
                    text += ' ';
                text += Utf8(TextOf(c));
            }
        std::printf("box %s|%s\n", Utf8(TextOf(box)).c_str(), text.c_str());
    }
    return 0;
}

int ShowItems(const char *caption, int left, int top)
{
    const std::vector<HWND> found = Windows(Wide(caption), false);
    if (found.empty())
        return 1;
    for (HWND child = GetWindow(found.front(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT r = InClient(found.front(), child);
        if (r.left != left || r.top != top)
            continue;
        const LRESULT count = SendMessageW(child, CB_GETCOUNT, 0, 0);
        std::printf("selected %ld\n", static_cast<long>(SendMessageW(child, CB_GETCURSEL, 0, 0)));
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t item[256] = {};
            if (SendMessageW(child, CB_GETLBTEXTLEN, i, 0) < 255)
                SendMessageW(child, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
            std::printf("item %ld|%s\n", static_cast<long>(i), Utf8(item).c_str());
        }
        return 0;
    }
    return 1;
}

int ShowVersion(const char *file)
{
    const std::wstring path = Wide(file);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<char> data(size);
    VS_FIXEDFILEINFO *info = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&info), &length) || !info)
        return 1;
    std::printf("%u.%u.%u.%u\n", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
    return 0;
}

int ShowManifest(const char *file)
{
    HMODULE module = LoadLibraryExW(Wide(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return 1;
    int rc = 1;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const HGLOBAL data = LoadResource(module, found);
        const DWORD size = SizeofResource(module, found);
        if (data && size > 0) {
            std::fwrite(LockResource(data), 1, size, stdout);
            rc = 0;
        }
    }
    FreeLibrary(module);
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "window" && argc == 3)
        return ShowWindowFacts(argv[2]);
    if (command == "boxes" && argc == 3)
        return ShowBoxes(argv[2]);
    if (command == "items" && argc == 5)
        return ShowItems(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (command == "version" && argc == 3)
        return ShowVersion(argv[2]);
    if (command == "manifest" && argc == 3)
        return ShowManifest(argv[2]);
    std::fprintf(stderr, "usage: window_probe window CAPTION | boxes CAPTION | items CAPTION L T | "
                         "version FILE | manifest FILE\n");
    return 2;
}
