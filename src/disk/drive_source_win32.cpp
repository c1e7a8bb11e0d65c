#include "drive_source_win32.h"

#include "text_win32.h"

#include <windows.h>

#include <oleauto.h>

#include <cctype>
#include <cmath>
#include <limits>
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

IDispatch *CreateFromProgId()
{
    CLSID id{};
    if (FAILED(CLSIDFromProgID(L"Scripting.FileSystemObject", &id)))
        return nullptr;
    IDispatch *object = nullptr;
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void **>(&object))))
        return nullptr;
    return object;
}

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
    explicit Win32FileSystemObject(const std::function<IDispatch *()> &create) : m_create(create) {}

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
            m_object.emplace(m_create ? m_create() : CreateFromProgId());
        }
        return *m_object;
    }

    std::function<IDispatch *()> m_create;
    std::optional<Apartment> m_apartment; // left last, once the object has gone
    std::optional<Dispatch> m_object;
};

} // namespace

Win32DriveSource::Win32DriveSource() : Win32DriveSource(Options()) {}

Win32DriveSource::Win32DriveSource(Options options)
    : m_createObject(std::move(options.createObject))
{
}

Win32DriveSource::~Win32DriveSource() = default;

std::unique_ptr<FileSystemObject> Win32DriveSource::CreateFileSystemObject()
{
    return std::make_unique<Win32FileSystemObject>(m_createObject);
}
