#include "drive_source_win32.h"

#include "text_win32.h"

#include <windows.h>

#include <oleauto.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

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
    explicit Runtime(std::wstring progId) : m_progId(std::move(progId)) {}
    ~Runtime()
    {
        // The factory belongs to the multithreaded apartment and is let go there: on this thread
        // when it is in that apartment (the held apartment takes in a thread that is in none),
        // otherwise on one that is.
        if (m_factory) {
            APTTYPE type{};
            APTTYPEQUALIFIER qualifier{};
            if (FAILED(CoGetApartmentType(&type, &qualifier)) || type == APTTYPE_MTA)
                m_factory->Release();
            else
                std::thread([factory = m_factory] { factory->Release(); }).join();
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

    const std::wstring m_progId;
    std::mutex m_mutex; // for the rest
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

// A drive object of the runtime; each property is asked once.
class Win32Drive : public DriveObject
{
public:
    explicit Win32Drive(IDispatch *drive) : m_drive(drive) {}

    std::optional<DriveTypeCode> DriveType() override
    {
        return TypeCode(Once(m_type, L"DriveType"));
    }
    std::optional<int64_t> SerialNumber() override
    {
        return Serial(Once(m_serial, L"SerialNumber"));
    }
    std::optional<double> AvailableSpace() override
    {
        return ByteCount(Once(m_available, L"AvailableSpace"));
    }
    std::optional<double> TotalSize() override { return ByteCount(Once(m_total, L"TotalSize")); }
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

    Dispatch m_drive;
    Read m_type, m_serial, m_available, m_total;
};

// One report's file-system object: the runtime's, made at the first call on the calling thread.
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
        return Object().text(L"GetAbsolutePathName", path);
    }
    std::optional<std::string> GetDriveName(const std::string &path) override
    {
        return Object().text(L"GetDriveName", path);
    }
    std::unique_ptr<DriveObject> GetDrive(const std::string &driveName) override
    {
        IDispatch *drive = Object().object(L"GetDrive", driveName);
        if (!drive)
            return nullptr;
        return std::make_unique<Win32Drive>(drive);
    }

private:
    Dispatch &Object()
    {
        if (!m_object) {
            m_apartment.emplace();
            m_object.emplace(m_create ? m_create()
                                      : m_runtime->Create(m_apartment->multithreaded()));
        }
        return *m_object;
    }

    std::function<IDispatch *()> m_create;
    std::shared_ptr<Win32DriveSource::Runtime> m_runtime; // kept while the object lives
    std::optional<Apartment> m_apartment;                 // left last, once the object has gone
    std::optional<Dispatch> m_object;
};

} // namespace

Win32DriveSource::Win32DriveSource() : Win32DriveSource(Options()) {}

Win32DriveSource::Win32DriveSource(Options options)
    : m_createObject(std::move(options.createObject)),
      m_runtime(std::make_shared<Runtime>(std::move(options.progId)))
{
}

Win32DriveSource::~Win32DriveSource() = default;

std::unique_ptr<FileSystemObject> Win32DriveSource::CreateFileSystemObject()
{
    return std::make_unique<Win32FileSystemObject>(m_createObject, m_runtime);
}
