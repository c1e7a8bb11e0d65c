#include "drive_source_win32.h"

#include "text_win32.h"

#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

// The multithreaded COM apartment, entered on the thread that makes the report's calls for as
// long as its file-system object lives. It needs no window and no message loop; the runtime's
// objects live in either kind of apartment, so a thread already in one stays there.
class Apartment
{
public:
    Apartment() : m_entered(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~Apartment()
    {
        if (m_entered)
            CoUninitialize();
    }
    Apartment(const Apartment &) = delete;
    Apartment &operator=(const Apartment &) = delete;

    // Entered or already in the multithreaded apartment (not in a single-threaded one).
    bool multithreaded() const { return m_entered; }

private:
    bool m_entered;
};

// One automation object, released when this goes.
class Dispatch
{
public:
    explicit Dispatch(IDispatch *object) : m_object(object) {}
    ~Dispatch()
    {
        if (m_object)
            m_object->Release();
    }
    Dispatch(const Dispatch &) = delete;
    Dispatch &operator=(const Dispatch &) = delete;

    explicit operator bool() const { return m_object != nullptr; }
    IDispatch *get() const { return m_object; }

    // Calls a member by name with at most one text argument; the result, or nothing when the
    // name is unknown or the call raised an error.
    std::optional<VARIANT> call(const wchar_t *name, WORD kind, const std::string *text = nullptr)
    {
        if (!m_object)
            return std::nullopt;
        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        if (FAILED(m_object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
            return std::nullopt;
        VARIANT argument;
        VariantInit(&argument);
        DISPPARAMS parameters{};
        if (text) {
            const std::wstring wide = win32text::wideFromUtf8(*text);
            argument.vt = VT_BSTR;
            argument.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
            if (!argument.bstrVal)
                return std::nullopt;
            parameters.rgvarg = &argument;
            parameters.cArgs = 1;
        }
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        const HRESULT status = m_object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind,
                                                &parameters, &result, &exception, nullptr);
        VariantClear(&argument);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        if (FAILED(status)) {
            VariantClear(&result);
            return std::nullopt;
        }
        return result;
    }

    std::optional<std::string> text(const wchar_t *method, const std::string &argument)
    {
        std::optional<VARIANT> result = call(method, DISPATCH_METHOD, &argument);
        if (!result)
            return std::nullopt;
        std::optional<std::string> value;
        if (SUCCEEDED(VariantChangeType(&*result, &*result, 0, VT_BSTR)))
            value = win32text::utf8FromWide(
                std::wstring_view(result->bstrVal, SysStringLen(result->bstrVal)));
        VariantClear(&*result);
        return value;
    }

    // A method's result that is an object: a new reference, or null.
    IDispatch *object(const wchar_t *method, const std::string &argument)
    {
        std::optional<VARIANT> result = call(method, DISPATCH_METHOD, &argument);
        if (!result)
            return nullptr;
        IDispatch *object = nullptr;
        if (result->vt == VT_DISPATCH && result->pdispVal) {
            object = result->pdispVal;
            object->AddRef();
        }
        VariantClear(&*result);
        return object;
    }

    // A numeric property as a double: the runtime gives sizes past 32 bits as floating point.
    std::optional<double> number(const wchar_t *property)
    {
        std::optional<VARIANT> result = call(property, DISPATCH_PROPERTYGET);
        if (!result)
            return std::nullopt;
        std::optional<double> value;
        if (SUCCEEDED(VariantChangeType(&*result, &*result, 0, VT_R8)))
            value = result->dblVal;
        VariantClear(&*result);
        return value;
    }

private:
    IDispatch *m_object;
};

} // namespace

// What the reports of one source share, none of it a report's own: the class id the registry
// gives for the runtime's ProgID, looked up once, and the class's factory, kept in the
// multithreaded apartment, which is held up meanwhile (CoIncrementMTAUsage) so that the factory
// stays valid while no report's thread is in it. Each report still gets a new object of its own
// from the factory. A report on a thread in a single-threaded apartment, or where the apartment
// cannot be held up (before Windows 8), asks COM for a new object by the class id instead. A
// class that makes no object is looked up again at the next report, so a runtime registered or
// mended while the window is up is found.
//
// Looking the ProgID up and the class's server in the registry takes Wine a dozen round trips to
// its server; at a report a second that was a sixth of the idle window's.
class Win32DriveSource::Runtime
{
public:
    using Clock = std::chrono::steady_clock;

    Runtime(std::wstring progId, std::chrono::milliseconds keepFor)
        : m_progId(std::move(progId)), m_keepFor(keepFor)
    {
    }
    ~Runtime()
    {
        // The kept drives and the factory belong to the multithreaded apartment and are let go
        // there: on this thread when it is in that apartment (the held apartment takes in a
        // thread that is in none), otherwise on one that is.
        std::vector<IUnknown *> objects;
        for (const auto &[name, drive] : m_drives)
            objects.push_back(drive.object);
        if (m_factory)
            objects.push_back(m_factory);
        if (!objects.empty()) {
            const auto release = [&objects] {
                for (IUnknown *object : objects)
                    object->Release();
            };
            APTTYPE type{};
            APTTYPEQUALIFIER qualifier{};
            if (FAILED(CoGetApartmentType(&type, &qualifier)) || type == APTTYPE_MTA)
                release();
            else
                std::thread(release).join();
        }
        if (m_mtaUsage)
            m_decrement(m_mtaUsage);
    }
    Runtime(const Runtime &) = delete;
    Runtime &operator=(const Runtime &) = delete;

    // A new object of the runtime (a new reference), made on the calling thread, which is in the
    // multithreaded apartment when `multithreaded`; null when none can be made.
    IDispatch *Create(bool multithreaded)
    {
        std::lock_guard lock(m_mutex);
        if (!m_class) {
            CLSID id{};
            if (FAILED(CLSIDFromProgID(m_progId.c_str(), &id)))
                return nullptr;
            m_class = id;
        }
        IDispatch *object = nullptr;
        if (multithreaded && HoldApartment()) {
            if (!m_factory &&
                FAILED(CoGetClassObject(*m_class, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                        reinterpret_cast<void **>(&m_factory))))
                m_factory = nullptr;
            if (m_factory) {
                if (SUCCEEDED(m_factory->CreateInstance(nullptr, IID_IDispatch,
                                                        reinterpret_cast<void **>(&object))))
                    return object;
                object = nullptr;
                m_factory->Release();
                m_factory = nullptr;
            }
        }
        if (FAILED(CoCreateInstance(*m_class, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                    reinterpret_cast<void **>(&object)))) {
            m_class.reset();
            return nullptr;
        }
        return object;
    }

    // What a drive said a moment ago: its object, type and serial number.
    struct KeptDrive {
        IDispatch *object = nullptr; // a reference of the keeper's own
        double type = 0;
        double serial = 0;
        Clock::time_point taken;
    };

    // Whether answers given on the calling thread may be kept for later reports: objects made in
    // the held multithreaded apartment serve any thread in it.
    bool MayKeep(bool multithreaded)
    {
        if (m_keepFor.count() <= 0 || !multithreaded)
            return false;
        std::lock_guard lock(m_mutex);
        return HoldApartment();
    }

    // A text a method gave for an argument a moment ago (the runtime's path methods).
    std::optional<std::string> KeptText(const wchar_t *method, const std::string &argument)
    {
        return Kept([&](Left &) -> std::optional<std::string> {
            const auto kept = m_texts.find({method, argument});
            if (kept == m_texts.end())
                return std::nullopt;
            return kept->second.first;
        });
    }
    void KeepText(const wchar_t *method, const std::string &argument, const std::string &text)
    {
        Kept([&](Left &) {
            m_texts.insert_or_assign({method, argument}, std::pair{text, Clock::now()});
        });
    }

    // The drive kept under a name, with a new reference to its object; nothing when none is.
    std::optional<KeptDrive> KeptDriveNamed(const std::string &name)
    {
        return Kept([&](Left &) -> std::optional<KeptDrive> {
            const auto kept = m_drives.find(name);
            if (kept == m_drives.end())
                return std::nullopt;
            kept->second.object->AddRef();
            return kept->second;
        });
    }
    void KeepDrive(const std::string &name, IDispatch *object, double type, double serial)
    {
        Kept([&](Left &left) {
            object->AddRef();
            const auto [kept, made] = m_drives.try_emplace(name);
            if (!made)
                left.push_back(kept->second.object);
            kept->second = {object, type, serial, Clock::now()};
        });
    }
    // A call on the drive failed: what was kept about it, and the paths that led to it, may no
    // longer hold.
    void ForgetDrive(const std::string &name, IDispatch *object)
    {
        Kept([&](Left &left) {
            const auto kept = m_drives.find(name);
            if (kept == m_drives.end() || kept->second.object != object)
                return;
            left.push_back(kept->second.object);
            m_drives.erase(kept);
            m_texts.clear();
        });
    }

private:
    using IncrementCall = HRESULT(WINAPI *)(CO_MTA_USAGE_COOKIE *);
    using DecrementCall = HRESULT(WINAPI *)(CO_MTA_USAGE_COOKIE);

    // Whether the apartment is held up, tried once. The calls come with Windows 8; they are found
    // at run time, so that the program still starts without them.
    bool HoldApartment()
    {
        if (!m_holdTried) {
            m_holdTried = true;
            const HMODULE ole32 = GetModuleHandleW(L"ole32.dll");
            // Through the one function type that converts to any other without a warning.
            const auto increment =
                ole32 ? reinterpret_cast<IncrementCall>(reinterpret_cast<void (*)()>(
                            GetProcAddress(ole32, "CoIncrementMTAUsage")))
                      : nullptr;
            m_decrement = ole32 ? reinterpret_cast<DecrementCall>(reinterpret_cast<void (*)()>(
                                      GetProcAddress(ole32, "CoDecrementMTAUsage")))
                                : nullptr;
            if (!increment || !m_decrement || FAILED(increment(&m_mtaUsage)))
                m_mtaUsage = nullptr;
        }
        return m_mtaUsage != nullptr;
    }

    // Objects let go of under the lock, released once it is left (a release may call into the
    // runtime).
    struct Left : std::vector<IDispatch *> {
        ~Left()
        {
            for (IDispatch *object : *this)
                object->Release();
        }
    };

    // Runs `use` on the kept answers under the lock, once those past their lifetime are gone;
    // what it lets go of goes into the list it is given.
    template <typename Use> std::invoke_result_t<Use, Left &> Kept(Use use)
    {
        Left left; // made before the lock, so released after it
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        std::erase_if(m_texts, [&](const auto &t) { return now - t.second.second >= m_keepFor; });
        std::erase_if(m_drives, [&](const auto &d) {
            const bool old = now - d.second.taken >= m_keepFor;
            if (old)
                left.push_back(d.second.object);
            return old;
        });
        return use(left);
    }

    const std::wstring m_progId;
    const std::chrono::milliseconds m_keepFor;
    std::mutex m_mutex; // for the rest
    // Answers kept for later reports, each with when it was given.
    std::map<std::pair<std::wstring, std::string>, std::pair<std::string, Clock::time_point>> m_texts;
    std::map<std::string, KeptDrive> m_drives;
    std::optional<CLSID> m_class;
    bool m_holdTried = false;
    DecrementCall m_decrement = nullptr;
    CO_MTA_USAGE_COOKIE m_mtaUsage = nullptr;
    IClassFactory *m_factory = nullptr; // made in the held apartment
};

namespace
{

std::optional<DriveTypeCode> TypeCode(const std::optional<double> &value)
{
    if (!value)
        return std::nullopt;
    return static_cast<DriveTypeCode>(static_cast<int>(*value));
}

std::optional<int64_t> Serial(const std::optional<double> &value)
{
    if (!value)
        return std::nullopt;
    return static_cast<int64_t>(*value);
}

// The runtime gives sizes as floating-point numbers; anything but a finite count of bytes is no
// size. A size past 64 bits stays what it is.
std::optional<double> ByteCount(const std::optional<double> &value)
{
    if (!value || !std::isfinite(*value) || *value < 0)
        return std::nullopt;
    return value;
}

// A drive object of the runtime; each property is asked once. A drive whose type and serial
// number came is kept by the runtime for the reports that follow, which ask it only for its
// sizes; a size it fails to give lets go of it, so the next report resolves the letter anew.
class Win32Drive : public DriveObject
{
public:
    using Runtime = Win32DriveSource::Runtime;

    // A drive just resolved; kept by `runtime` under `name` once its type and serial came.
    Win32Drive(IDispatch *drive, Runtime *runtime, std::string name)
        : m_drive(drive), m_runtime(runtime), m_name(std::move(name))
    {
    }
    // A drive kept from a recent report, its type and serial as it gave them then.
    Win32Drive(const Runtime::KeptDrive &kept, Runtime &runtime, std::string name)
        : m_drive(kept.object), m_type(kept.type), m_serial(kept.serial), m_runtime(&runtime),
          m_name(std::move(name)), m_kept(true)
    {
    }

    std::optional<DriveTypeCode> DriveType() override
    {
        return TypeCode(Once(m_type, L"DriveType"));
    }
    std::optional<int64_t> SerialNumber() override
    {
        const std::optional<double> &serial = Once(m_serial, L"SerialNumber");
        if (m_runtime && !m_kept && m_type && *m_type && serial) {
            m_runtime->KeepDrive(m_name, m_drive.get(), **m_type, *serial);
            m_kept = true;
        }
        return Serial(serial);
    }
    std::optional<double> AvailableSpace() override { return Size(m_available, L"AvailableSpace"); }
    std::optional<double> TotalSize() override { return Size(m_total, L"TotalSize"); }
    // On Windows the letter is the drive; there is nothing behind it to name.
    std::string Description() const override { return {}; }

private:
    using Read = std::optional<std::optional<double>>; // outer: asked yet
    const std::optional<double> &Once(Read &read, const wchar_t *property)
    {
        if (!read)
            read = m_drive.number(property);
        return *read;
    }
    std::optional<double> Size(Read &read, const wchar_t *property)
    {
        const bool asked = read.has_value();
        std::optional<double> size = ByteCount(Once(read, property));
        if (!asked && !size && m_kept) {
            m_runtime->ForgetDrive(m_name, m_drive.get());
            m_kept = false;
        }
        return size;
    }

    Dispatch m_drive;
    Read m_type, m_serial, m_available, m_total;
    Runtime *m_runtime; // null: nothing is kept
    std::string m_name;
    bool m_kept = false; // by the runtime, from this report or an earlier one
};

// One report's file-system object: the runtime's, made at the first call on the calling thread
// (and only then: a report answered from what was kept makes none).
class Win32FileSystemObject : public FileSystemObject
{
public:
    Win32FileSystemObject(const std::function<IDispatch *()> &create,
                          std::shared_ptr<Win32DriveSource::Runtime> runtime)
        : m_create(create), m_runtime(std::move(runtime))
    {
    }

    std::optional<std::string> GetAbsolutePathName(const std::string &path) override
    {
        return Text(L"GetAbsolutePathName", path);
    }
    std::optional<std::string> GetDriveName(const std::string &path) override
    {
        return Text(L"GetDriveName", path);
    }
    std::unique_ptr<DriveObject> GetDrive(const std::string &driveName) override
    {
        if (Keeps()) {
            if (std::optional<Win32DriveSource::Runtime::KeptDrive> kept =
                    m_runtime->KeptDriveNamed(driveName))
                return std::make_unique<Win32Drive>(*kept, *m_runtime, driveName);
        }
        IDispatch *drive = Object().object(L"GetDrive", driveName);
        if (!drive)
            return nullptr;
        return std::make_unique<Win32Drive>(drive, Keeps() ? m_runtime.get() : nullptr,
                                            driveName);
    }

private:
    std::optional<std::string> Text(const wchar_t *method, const std::string &argument)
    {
        if (Keeps()) {
            if (std::optional<std::string> kept = m_runtime->KeptText(method, argument))
                return kept;
        }
        std::optional<std::string> text = Object().text(method, argument);
        if (text && Keeps())
            m_runtime->KeepText(method, argument, *text);
        return text;
    }
    Apartment &Entered()
    {
        if (!m_apartment)
            m_apartment.emplace();
        return *m_apartment;
    }
    bool Keeps()
    {
        if (!m_keeps)
            m_keeps = m_runtime->MayKeep(Entered().multithreaded());
        return *m_keeps;
    }
    Dispatch &Object()
    {
        if (!m_object)
            m_object.emplace(m_create ? m_create()
                                      : m_runtime->Create(Entered().multithreaded()));
        return *m_object;
    }

    std::function<IDispatch *()> m_create;
    std::shared_ptr<Win32DriveSource::Runtime> m_runtime; // kept while the object lives
    std::optional<Apartment> m_apartment;                 // left last, once the object has gone
    std::optional<bool> m_keeps;
    std::optional<Dispatch> m_object;
};

} // namespace

Win32DriveSource::Win32DriveSource() : Win32DriveSource(Options()) {}

Win32DriveSource::Win32DriveSource(Options options)
    : m_createObject(std::move(options.createObject)),
      m_runtime(std::make_shared<Runtime>(std::move(options.progId), options.keepFor))
{
}

Win32DriveSource::~Win32DriveSource() = default;

std::unique_ptr<FileSystemObject> Win32DriveSource::CreateFileSystemObject()
{
    return std::make_unique<Win32FileSystemObject>(m_createObject, m_runtime);
}
