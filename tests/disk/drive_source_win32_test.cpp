// The Win32 drive source under Wine, through the drive report: drives the harness makes in the
// test prefix (letters linked to folders of the build tree, their types in Wine's drive
// settings, serial numbers in the files Wine reads them from), checked field by field, the sizes
// against the host's own figures for the folder; drives without their medium; a letter with no
// drive; and a report made on a thread that is in COM's other kind of apartment. Then a window's
// reports over a stand-in for the runtime whose calls can be held up: the calls off the window's
// thread in the multithreaded apartment, in the report's order, and the report's budget.
#include "drive_report.h"
#include "drive_reports.h"
#include "drive_source_win32.h"
#include "regional_format_win32.h"
#include "window_thread_win32.h"

#include "wine_host.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace
{

const Win32RegionalFormat kEnglish(0x0409);

DiskFields report(DriveSource &source, const std::string &letter, DiskFields fields = {})
{
    ReportDrive(source, letter, fields, kEnglish);
    return fields;
}

DiskFields report(const std::string &letter, DiskFields fields = {})
{
    Win32DriveSource source;
    return report(source, letter, std::move(fields));
}

// Free and total bytes of a host folder's file system, as statfs gives them.
struct HostSpace {
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
};
std::optional<HostSpace> hostSpace(const std::string &folder)
{
    const std::optional<std::string> text =
        winehost::commandOutput("stat -f -c '%a %b %S' " + folder);
    if (!text)
        return std::nullopt;
    std::istringstream numbers(*text);
    uint64_t available = 0, blocks = 0, blockSize = 0;
    if (!(numbers >> available >> blocks >> blockSize))
        return std::nullopt;
    return HostSpace{available * blockSize, blocks * blockSize};
}

TEST(Win32DriveSource, EachDriveShowsItsTypeSerialAndSizes)
{
    struct {
        const char *letter;
        const char *folder;
        const char *type;
        const char *serial; // from the folder's .windows-serial
    } const cases[] = {
        {"M", "fixed", "Hard Disk", "305419896"}, // 12345678
        {"N", "cdrom", "CD-ROM", "-559038737"},   // deadbeef: a signed 32-bit number
        {"O", "network", "Network", "42"},        // 0000002a
        {"P", "ram", "RAM Disc", "2147483647"},   // 7fffffff
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        const DiskFields fields = report(c.letter);
        EXPECT_EQ(fields.lblDrive, c.type);
        EXPECT_EQ(fields.lblSN, c.serial);

        // The sizes are those of the file system the folder is on.
        const std::optional<HostSpace> host =
            hostSpace(std::string(HOSTLENS_WINE_DRIVES) + "/" + c.folder);
        ASSERT_TRUE(host);
        EXPECT_EQ(fields.lblTot,
                  kEnglish.formatNumber(double(host->totalBytes) / 1048576.0, 2) + " MB");
        Win32DriveSource source;
        const auto fso = source.CreateFileSystemObject();
        ASSERT_TRUE(fso);
        const auto drive = fso->GetDrive(std::string(c.letter) + ":");
        ASSERT_TRUE(drive);
        EXPECT_EQ(drive->TotalSize(), double(host->totalBytes));
        const std::optional<double> available = drive->AvailableSpace();
        ASSERT_TRUE(available);
        // Others write to the same disk meanwhile.
        EXPECT_NEAR(double(*available), double(host->freeBytes), 512.0 * 1048576);
        EXPECT_NE(fields.lblFree.find(" MB"), std::string::npos) << fields.lblFree;
    }
    // The prefix's own drive C.
    const DiskFields c = report("C");
    EXPECT_EQ(c.lblDrive, "Hard Disk");
    EXPECT_FALSE(c.lblSN.empty());
    EXPECT_NE(c.lblTot.find(" MB"), std::string::npos) << c.lblTot;
}

TEST(Win32DriveSource, ADriveWithoutItsMediumShowsItsTypeAndNoSizes)
{
    // A floppy drive and an optical drive whose links lead nowhere. Windows fails their serial
    // number, and the report shows "Unit not ready" and empties the size fields; Wine makes a
    // serial up from the letter, so here either serial passes, and the report starts from empty
    // fields (after Wine's serial, failed size reads leave the fields as they were).
    struct {
        const char *letter;
        const char *type;
    } const cases[] = {{"A", "Removable"}, {"R", "CD-ROM"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        const DiskFields fields = report(c.letter);
        EXPECT_EQ(fields.lblDrive, c.type);
        EXPECT_TRUE(fields.lblSN == "Unit not ready" ||
                    fields.lblSN.find_first_not_of("-0123456789") == std::string::npos)
            << fields.lblSN;
        EXPECT_EQ(fields.lblFree, "");
        EXPECT_EQ(fields.lblTot, "");
        Win32DriveSource source;
        const auto fso = source.CreateFileSystemObject();
        ASSERT_TRUE(fso);
        const auto drive = fso->GetDrive(std::string(c.letter) + ":");
        ASSERT_TRUE(drive);
        EXPECT_EQ(drive->AvailableSpace(), std::nullopt);
        EXPECT_EQ(drive->TotalSize(), std::nullopt);
    }
}

TEST(Win32DriveSource, ALetterWithNoDriveIsNotFound)
{
    const DiskFields before = report("M");
    ASSERT_EQ(before.lblDrive, "Hard Disk");
    EXPECT_EQ(report("Q", before), (DiskFields{"not found", "", "", ""}));
    Win32DriveSource source;
    const auto fso = source.CreateFileSystemObject();
    ASSERT_TRUE(fso);
    EXPECT_EQ(fso->GetDrive("Q:"), nullptr);
    EXPECT_EQ(fso->GetDriveName(*fso->GetAbsolutePathName("Q:\\")), "Q:");
}

TEST(Win32DriveSource, AReportWorksOnAThreadInTheMultithreadedApartment)
{
    DiskFields fields;
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        fields = report("M");
        CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(fields.lblDrive, "Hard Disk");
    EXPECT_EQ(fields.lblSN, "305419896");
}

TEST(Win32DriveSource, OneSourceReportsFromSeveralThreadsOfEitherApartmentAtOnce)
{
    Win32DriveSource source;
    const DiskFields expected = report(source, "M");
    ASSERT_EQ(expected.lblSN, "305419896");
    std::vector<DiskFields> seen(4 * 3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const bool single = t % 2 == 1;
            CoInitializeEx(nullptr, single ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED);
            for (int i = 0; i < 3; ++i)
                seen[t * 3 + i] = report(source, "M");
            CoUninitialize();
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (const DiskFields &fields : seen) {
        EXPECT_EQ(fields.lblDrive, expected.lblDrive);
        EXPECT_EQ(fields.lblSN, expected.lblSN);
        EXPECT_FALSE(fields.lblTot.empty());
    }
}

// A drive the test links to a letter of the prefix ("U", a folder of the build tree) and takes
// away again, whatever happens.
class LinkedDrive
{
public:
    LinkedDrive()
        : m_folder(std::string(HOSTLENS_WINE_DRIVES) + "/linked"), m_link("$WINEPREFIX/dosdevices/u:")
    {
        m_linked = winehost::commandOutput("mkdir -p " + m_folder + " && ln -sfn " + m_folder + " " +
                                           m_link + " && echo linked") == "linked\n";
    }
    ~LinkedDrive() { winehost::commandOutput("rm -rf " + m_link + " " + m_folder); }
    LinkedDrive(const LinkedDrive &) = delete;
    LinkedDrive &operator=(const LinkedDrive &) = delete;

    bool Linked() const { return m_linked; }
    bool TakeAway() { return winehost::commandOutput("rm " + m_link + " && echo gone") == "gone\n"; }

private:
    std::string m_folder, m_link;
    bool m_linked = false;
};

TEST(Win32DriveSource, AKeptDriveServesLaterReportsUntilItFailsASize)
{
    LinkedDrive linked;
    ASSERT_TRUE(linked.Linked());
    // Wine's mount manager takes a moment to give a new letter's volume its serial number.
    ASSERT_TRUE(winehost::pumpMessagesUntil([] {
        const std::string serial = report("U").lblSN;
        return !serial.empty() && serial.find_first_not_of("-0123456789") == std::string::npos;
    }));
    Win32DriveSource::Options options;
    options.keepFor = std::chrono::hours(1);
    Win32DriveSource source(options);
    const DiskFields first = report(source, "U");
    // Its serial number is the one Wine makes up for a drive it was not told of.
    EXPECT_EQ(first.lblDrive, "Hard Disk");
    ASSERT_FALSE(first.lblSN.empty());
    EXPECT_EQ(first.lblSN.find_first_not_of("-0123456789"), std::string::npos) << first.lblSN;
    EXPECT_NE(first.lblTot.find(" MB"), std::string::npos) << first.lblTot;

    // The kept drive serves a report on another thread of the multithreaded apartment.
    DiskFields other;
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        other = report(source, "U");
        CoUninitialize();
    }).join();
    EXPECT_EQ(other.lblSN, first.lblSN);
    EXPECT_EQ(other.lblTot, first.lblTot);

    // Taken away: the report that finds its sizes failing still has the type and serial number
    // it was given; the next one resolves the letter anew and finds no drive.
    ASSERT_TRUE(linked.TakeAway());
    const DiskFields failing = report(source, "U");
    EXPECT_EQ(failing, (DiskFields{"Hard Disk", first.lblSN, "", ""}));
    EXPECT_EQ(report(source, "U"), (DiskFields{"not found", "", "", ""}));
}

// The runtime's class under a ProgID of the test's own, gone before and after the test.
class TestProgId
{
public:
    static constexpr const wchar_t *kName = L"Hostlens.TestFileSystemObject";
    TestProgId() { RegDeleteTreeW(HKEY_CLASSES_ROOT, kName); }
    ~TestProgId() { RegDeleteTreeW(HKEY_CLASSES_ROOT, kName); }
    TestProgId(const TestProgId &) = delete;
    TestProgId &operator=(const TestProgId &) = delete;

    bool Register()
    {
        CLSID id{};
        wchar_t text[64] = {};
        if (FAILED(CLSIDFromProgID(L"Scripting.FileSystemObject", &id)) ||
            StringFromGUID2(id, text, 64) == 0)
            return false;
        HKEY key = nullptr;
        const std::wstring path = std::wstring(kName) + L"\\CLSID";
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return false;
        const LONG status =
            RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                           static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
};

TEST(Win32DriveSource, ARuntimeRegisteredAfterAReportFoundNoneIsFoundByTheNext)
{
    TestProgId progId;
    Win32DriveSource::Options options;
    options.progId = TestProgId::kName;
    Win32DriveSource source(options);
    EXPECT_EQ(report(source, "M"), (DiskFields{"not found", "", "", ""}));
    ASSERT_TRUE(progId.Register());
    const DiskFields fields = report(source, "M");
    EXPECT_EQ(fields.lblDrive, "Hard Disk");
    EXPECT_EQ(fields.lblSN, "305419896");
}

// A stand-in for the scripting runtime, called by name as the runtime is: its file-system object
// resolves any letter to a drive object of type Network with fixed facts. Calls of one member
// can be held: they wait until the test lets them go. Each object made, call and release is
// written down with the thread and the COM apartment it came on.
class FakeRuntime
{
public:
    struct Event {
        std::string what;
        DWORD thread;
        APTTYPE apartment;
    };

    // A source over the stand-in that keeps its answers for `keepFor` (by default not at all).
    Win32DriveSource::Options Options(std::chrono::milliseconds keepFor = {})
    {
        Win32DriveSource::Options options;
        options.keepFor = keepFor;
        options.createObject = [this]() -> IDispatch * {
            Write("create");
            ++m_made;
            return new Object(*this, false);
        };
        return options;
    }

    void Hold(const std::string &member)
    {
        std::lock_guard lock(m_mutex);
        m_held = member;
    }
    // Calls of `member` fail from now on; none, once it is empty.
    void Fail(const std::string &member)
    {
        std::lock_guard lock(m_mutex);
        m_failing = member;
    }
    void LetGo()
    {
        std::lock_guard lock(m_mutex);
        m_held.clear();
        m_released.notify_all();
    }
    std::vector<Event> Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const Event &e : Events())
            calls.push_back(e.what);
        return calls;
    }
    int Made() const { return m_made; }
    int Alive() const { return m_alive; }

private:
    class Object final : public IDispatch
    {
    public:
        Object(FakeRuntime &runtime, bool drive) : m_runtime(runtime), m_drive(drive)
        {
            ++m_runtime.m_alive;
        }
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
        {
            if (iid != IID_IUnknown && iid != IID_IDispatch) {
                *object = nullptr;
                return E_NOINTERFACE;
            }
            *object = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            const ULONG left = --m_references;
            if (left == 0) {
                m_runtime.Write(m_drive ? "release drive" : "release file system");
                --m_runtime.m_alive;
                delete this;
            }
            return left;
        }
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
        {
            *count = 0;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override
        {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID,
                                                DISPID *ids) override
        {
            const wchar_t *const *members = m_drive ? kDriveMembers : kFileSystemMembers;
            for (DISPID id = 0; id < 4; ++id) {
                if (count == 1 && std::wstring_view(names[0]) == members[id]) {
                    ids[0] = id;
                    return S_OK;
                }
            }
            return DISP_E_UNKNOWNNAME;
        }
        HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *parameters,
                                         VARIANT *result, EXCEPINFO *, UINT *) override
        {
            const std::wstring_view member = (m_drive ? kDriveMembers : kFileSystemMembers)[id];
            std::string call(member.begin(), member.end());
            std::string argument;
            if (!m_drive) {
                const BSTR text = parameters->rgvarg[0].bstrVal;
                argument.assign(text, text + SysStringLen(text));
                call += " " + argument;
            }
            m_runtime.Write(call);
            m_runtime.WaitIfHeld(std::string(member.begin(), member.end()));
            VariantInit(result);
            if (m_runtime.Failing(std::string(member.begin(), member.end())))
                return DISP_E_EXCEPTION;
            if (m_drive) {
                const double values[] = {3, -42, 3.0 * 1048576, 10240.0 * 1048576};
                result->vt = VT_R8;
                result->dblVal = values[id];
            } else if (id == 2) {
                result->vt = VT_DISPATCH;
                result->pdispVal = new Object(m_runtime, true);
            } else {
                // The runtime's answers for a drive's root: "C:\" and "C:".
                const std::string answer = argument.substr(0, id == 0 ? 3 : 2);
                const std::wstring wide(answer.begin(), answer.end());
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocString(wide.c_str());
            }
            return S_OK;
        }

    private:
        static constexpr const wchar_t *kFileSystemMembers[] = {L"GetAbsolutePathName",
                                                                L"GetDriveName", L"GetDrive", L""};
        static constexpr const wchar_t *kDriveMembers[] = {L"DriveType", L"SerialNumber",
                                                           L"AvailableSpace", L"TotalSize"};
        FakeRuntime &m_runtime;
        bool m_drive;
        std::atomic<ULONG> m_references{1};
    };

    void Write(const std::string &what)
    {
        APTTYPE apartment = APTTYPE_CURRENT;
        APTTYPEQUALIFIER qualifier;
        if (FAILED(CoGetApartmentType(&apartment, &qualifier)))
            apartment = APTTYPE_CURRENT; // in none
        std::lock_guard lock(m_mutex);
        m_events.push_back({what, GetCurrentThreadId(), apartment});
    }
    bool Failing(const std::string &member) const
    {
        std::lock_guard lock(m_mutex);
        return m_failing == member;
    }
    void WaitIfHeld(const std::string &member)
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [&] { return m_held != member; });
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::string m_held;
    std::string m_failing;
    std::vector<Event> m_events;
    std::atomic<int> m_made{0};
    std::atomic<int> m_alive{0};
};

const DiskFields kFakeDrive{"Network", "-42", "3.00 MB", "10,240.00 MB"};

// A window's reports over the stand-in, on this thread's message loop, what they show written
// down.
struct Window {
    Window(FakeRuntime &runtime, DriveReports::Options options,
           std::chrono::milliseconds keepFor = {})
        : source(runtime.Options(keepFor)), reports(
                                         source, thread,
                                         [this](const std::string &, const DriveFacts &facts) {
                                             fields = {};
                                             ApplyDriveFacts(facts, fields, kEnglish);
                                             ++shown;
                                         },
                                         options)
    {
    }
    // Asks for a report; true when it was shown before the call returned.
    bool Report()
    {
        const int before = shown;
        reports.Report("C");
        return shown > before;
    }
    bool WaitForShown(int count)
    {
        return winehost::pumpMessagesUntil([&] { return shown >= count; });
    }
    bool WaitUntilIdle()
    {
        return winehost::pumpMessagesUntil([&] { return reports.Running() == 0; });
    }

    Win32WindowThread thread;
    Win32DriveSource source;
    DiskFields fields;
    int shown = 0;
    DriveReports reports;
};

TEST(Win32DriveQuery, AReportsCallsAreMadeOffTheWindowsThreadInTheMultithreadedApartmentInOrder)
{
    using namespace std::chrono_literals;
    FakeRuntime runtime;
    Window window(runtime, {.wait = 10s, .budget = 20s});
    ASSERT_TRUE(window.Report() || window.WaitForShown(1));
    EXPECT_EQ(window.fields, kFakeDrive);
    // Each property asked once, and both objects released before the report ends.
    EXPECT_EQ(runtime.Calls(), (std::vector<std::string>{
                                   "create", "GetAbsolutePathName C:\\", "GetDriveName C:\\",
                                   "GetDrive C:", "DriveType", "SerialNumber", "AvailableSpace",
                                   "TotalSize", "release drive", "release file system"}));
    EXPECT_EQ(runtime.Alive(), 0);
    const std::vector<FakeRuntime::Event> events = runtime.Events();
    for (const FakeRuntime::Event &e : events) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(e.thread, events.front().thread);
        EXPECT_NE(e.thread, GetCurrentThreadId());
        EXPECT_EQ(e.apartment, APTTYPE_MTA);
    }
    // Each report makes its own objects.
    ASSERT_TRUE(window.Report() || window.WaitForShown(2));
    EXPECT_EQ(runtime.Made(), 2);
    EXPECT_EQ(runtime.Alive(), 0);

    // No file-system object to be had: the letter names no drive that can be read.
    Win32DriveSource::Options none;
    none.createObject = [] { return static_cast<IDispatch *>(nullptr); };
    Win32DriveSource without(none);
    DiskFields fields;
    ReportDrive(without, "C", fields, kEnglish);
    EXPECT_EQ(fields, (DiskFields{"not found", "", "", ""}));
}

// The report's budget on Windows: a call that hangs holds the window its short wait only; once
// the budget runs out the report shows what came, and the drive costs nothing until it answers.
TEST(Win32DriveQuery, ACallThatHangsShowsWhatCameOnceTheBudgetRunsOutAndCostsNothingAfter)
{
    using namespace std::chrono_literals;
    struct {
        const char *held;
        DiskFields shown;
    } const cases[] = {
        // The letter is not resolved in time: not found.
        {"GetDrive", {"not found", "", "", ""}},
        {"DriveType", {"not found", "", "", ""}},
        // Its type came, its own facts did not: a drive that is not ready.
        {"SerialNumber", {"Network", "Unit not ready", "", ""}},
        // All but the last: that size keeps the text it had.
        {"TotalSize", {"Network", "-42", "3.00 MB", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.held);
        FakeRuntime runtime;
        runtime.Hold(c.held);
        Window window(runtime, {.wait = 50ms, .budget = 400ms});
        EXPECT_FALSE(window.Report()) << "the window waited for a call that hangs";
        ASSERT_TRUE(window.WaitForShown(1));
        EXPECT_EQ(window.fields, c.shown);
        EXPECT_EQ(window.reports.Running(), 1);

        // While the call hangs, a report on the drive starts none and shows at once what its
        // calls have found.
        EXPECT_TRUE(window.Report());
        EXPECT_EQ(window.fields, c.shown);
        EXPECT_EQ(runtime.Made(), 1);

        // Once it answers, the next report shows the drive whole.
        runtime.LetGo();
        ASSERT_TRUE(window.WaitUntilIdle());
        EXPECT_EQ(runtime.Alive(), 0);
        ASSERT_TRUE(window.Report() || window.WaitForShown(3));
        EXPECT_EQ(window.fields, kFakeDrive);
        EXPECT_EQ(runtime.Made(), 2);
    }
}

// A window's reports over a source that keeps its answers: after the first, a report asks the
// kept drive for its sizes only; a size that fails, or answers past their lifetime, send the next
// report through every call again; a drive that gives no serial number is never kept.
TEST(Win32DriveQuery, KeptAnswersSpareTheResolutionUntilASizeFailsOrTheyAreOld)
{
    using namespace std::chrono_literals;
    const std::vector<std::string> full{
        "create",       "GetAbsolutePathName C:\\", "GetDriveName C:\\", "GetDrive C:", "DriveType",
        "SerialNumber", "AvailableSpace",           "TotalSize",         "release file system"};
    const std::vector<std::string> sizes{"AvailableSpace", "TotalSize"};
    FakeRuntime runtime;
    Window window(runtime, {.wait = 10s, .budget = 20s}, 300ms);
    const auto calls = [&](const std::vector<std::string> &before) {
        const std::vector<std::string> all = runtime.Calls();
        return std::vector<std::string>(all.begin() + static_cast<long>(before.size()), all.end());
    };
    const auto reported = [&](int count) { return window.Report() || window.WaitForShown(count); };

    std::vector<std::string> before = runtime.Calls();
    ASSERT_TRUE(reported(1));
    EXPECT_EQ(calls(before), full);
    EXPECT_EQ(window.fields, kFakeDrive);
    EXPECT_EQ(runtime.Alive(), 1); // the kept drive

    before = runtime.Calls();
    ASSERT_TRUE(reported(2));
    EXPECT_EQ(calls(before), sizes);
    EXPECT_EQ(window.fields, kFakeDrive);

    // A size that fails: shown as the report shows it, and nothing kept after.
    runtime.Fail("TotalSize");
    before = runtime.Calls();
    ASSERT_TRUE(reported(3));
    EXPECT_EQ(calls(before), (std::vector<std::string>{"AvailableSpace", "TotalSize",
                                                       "release drive"}));
    EXPECT_EQ(window.fields, (DiskFields{"Network", "-42", "3.00 MB", ""}));
    runtime.Fail("");
    before = runtime.Calls();
    ASSERT_TRUE(reported(4));
    EXPECT_EQ(calls(before), full);

    // Past their lifetime.
    std::this_thread::sleep_for(400ms);
    before = runtime.Calls();
    ASSERT_TRUE(reported(5));
    std::vector<std::string> old = calls(before);
    ASSERT_FALSE(old.empty());
    EXPECT_EQ(old.back(), "release file system");
    EXPECT_NE(std::find(old.begin(), old.end(), "GetDrive C:"), old.end());

    // No serial number: asked in full each time, and let go of at each report's end.
    runtime.Fail("SerialNumber");
    std::this_thread::sleep_for(400ms);
    for (int i = 0; i < 2; ++i) {
        before = runtime.Calls();
        ASSERT_TRUE(reported(6 + i));
        const std::vector<std::string> made = calls(before);
        EXPECT_NE(std::find(made.begin(), made.end(), "GetDrive C:"), made.end());
        EXPECT_EQ(window.fields.lblSN, "Unit not ready");
    }
    EXPECT_EQ(runtime.Alive(), 0);
}

} // namespace
