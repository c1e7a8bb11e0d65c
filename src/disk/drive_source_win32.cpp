#include "drive_source_win32.h"

#include "text_win32.h"

#include <windows.h>

#include <oleauto.h>

#include <cmath>
#include <limits>

namespace
{

// The thread's COM apartment, entered for as long as an object of ours needs it. A thread that
// is in one already (of either kind) keeps it.
class Apartment
{
public:
    Apartment() : m_entered(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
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

std::optional<uint64_t> byteCount(const std::optional<double> &value)
{
    if (!value || !std::isfinite(*value) || *value < 0 ||
        *value >= static_cast<double>(std::numeric_limits<uint64_t>::max()))
        return std::nullopt;
    return static_cast<uint64_t>(*value);
}

class Win32Drive : public DriveObject
{
public:
    explicit Win32Drive(IDispatch *drive) : m_drive(drive) {}

    std::optional<int> DriveType() override
    {
        const std::optional<double> code = m_drive.number(L"DriveType");
        if (!code)
            return std::nullopt;
        return static_cast<int>(*code);
    }
    std::optional<int64_t> SerialNumber() override
    {
        const std::optional<double> serial = m_drive.number(L"SerialNumber");
        if (!serial)
            return std::nullopt;
        return static_cast<int64_t>(*serial);
    }
    std::optional<uint64_t> AvailableSpace() override
    {
        return byteCount(m_drive.number(L"AvailableSpace"));
    }
    std::optional<uint64_t> TotalSize() override { return byteCount(m_drive.number(L"TotalSize")); }
    // On Windows the letter is the drive; there is nothing behind it to name.
    std::string Description() const override { return {}; }

private:
    Apartment m_apartment; // declared first, so it is left last
    Dispatch m_drive;
};

class Win32FileSystemObject : public FileSystemObject
{
public:
    explicit Win32FileSystemObject(IDispatch *object) : m_object(object) {}

    std::optional<std::string> GetAbsolutePathName(const std::string &path) override
    {
        return m_object.text(L"GetAbsolutePathName", path);
    }
    std::optional<std::string> GetDriveName(const std::string &path) override
    {
        return m_object.text(L"GetDriveName", path);
    }
    std::unique_ptr<DriveObject> GetDrive(const std::string &driveName) override
    {
        std::optional<VARIANT> result = m_object.call(L"GetDrive", DISPATCH_METHOD, &driveName);
        if (!result)
            return nullptr;
        IDispatch *drive = nullptr;
        if (result->vt == VT_DISPATCH && result->pdispVal) {
            drive = result->pdispVal;
            drive->AddRef();
        }
        VariantClear(&*result);
        if (!drive)
            return nullptr;
        return std::make_unique<Win32Drive>(drive);
    }

private:
    Apartment m_apartment; // declared first, so it is left last
    Dispatch m_object;
};

} // namespace

std::unique_ptr<FileSystemObject> Win32DriveSource::CreateFileSystemObject()
{
    const Apartment apartment; // for the creation; the object then holds its own
    CLSID id{};
    if (FAILED(CLSIDFromProgID(L"Scripting.FileSystemObject", &id)))
        return nullptr;
    IDispatch *object = nullptr;
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void **>(&object))) ||
        !object)
        return nullptr;
    return std::make_unique<Win32FileSystemObject>(object);
}
