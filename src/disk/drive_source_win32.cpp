#include "drive_source_win32.h"

#include "text_win32.h"
#include "timed_gather.h"

#include <windows.h>

#include <oleauto.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace
{

// The query thread's COM apartment, entered for one query: the threads are reused, so each
// query enters it and leaves it. The multithreaded one, which needs no window and no message
// loop; the runtime's objects live in either kind.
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

std::optional<int> TypeCode(const std::optional<double> &value)
{
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<int64_t> Serial(const std::optional<double> &value)
{
    if (!value)
        return std::nullopt;
    return static_cast<int64_t>(*value);
}

std::optional<uint64_t> ByteCount(const std::optional<double> &value)
{
    if (!value || !std::isfinite(*value) || *value < 0 ||
        *value >= static_cast<double>(std::numeric_limits<uint64_t>::max()))
        return std::nullopt;
    return static_cast<uint64_t>(*value);
}

// The calls that resolve a drive, in the report's order. A query starts at the one a report
// asked first and makes the ones after it with each result.
enum class Step { AbsolutePath, DriveName, Drive };

// What one query found; a call that failed, or whose answer did not come, is empty.
struct Findings {
    Step start = Step::AbsolutePath;
    std::string argument; // of the first call
    std::optional<std::string> absolutePath;
    std::optional<std::string> driveName;
    bool drive = false; // GetDrive gave a drive object
    std::optional<int> type;
    std::optional<int64_t> serial;
    std::optional<uint64_t> available;
    std::optional<uint64_t> total;

    // What the query passed to that call, when it made it.
    std::optional<std::string> InputOf(Step step) const
    {
        if (step < start)
            return std::nullopt;
        if (step == start)
            return argument;
        return step == Step::DriveName ? absolutePath : driveName;
    }
};

// A query's findings as far as they have come: written by its thread in two parts, read by the
// reports waiting for it or past it.
class Progress
{
public:
    explicit Progress(Findings asked) : m_found(std::move(asked)) {}
    void Publish(const Findings &found)
    {
        std::lock_guard lock(m_mutex);
        m_found = found;
    }
    Findings Current() const
    {
        std::lock_guard lock(m_mutex);
        return m_found;
    }

private:
    mutable std::mutex m_mutex;
    Findings m_found;
};

// One query, on a thread of the gathering: one file-system object and one drive object, made,
// asked in the report's order and released in it. The drive's type is handed over with the
// resolution, before its own facts (serial number, sizes), which a medium that is not ready or
// a share that stopped answering fails or holds up.
void Query(const std::function<IDispatch *()> &create, Findings found, Progress &progress)
{
    const Apartment apartment; // left last, once both objects have gone
    Dispatch fileSystem(create ? create() : CreateFromProgId());
    std::optional<std::string> input;
    if (fileSystem)
        input = found.argument;
    if (input && found.start <= Step::AbsolutePath) {
        found.absolutePath = fileSystem.text(L"GetAbsolutePathName", *input);
        input = found.absolutePath;
    }
    if (input && found.start <= Step::DriveName) {
        found.driveName = fileSystem.text(L"GetDriveName", *input);
        input = found.driveName;
    }
    Dispatch drive(input ? fileSystem.object(L"GetDrive", *input) : nullptr);
    found.drive = static_cast<bool>(drive);
    if (drive)
        found.type = TypeCode(drive.number(L"DriveType"));
    progress.Publish(found);
    if (!drive)
        return;
    found.serial = Serial(drive.number(L"SerialNumber"));
    found.available = ByteCount(drive.number(L"AvailableSpace"));
    found.total = ByteCount(drive.number(L"TotalSize"));
    progress.Publish(found);
    // The drive object goes here, then the file-system object.
}

// Queries about one drive share a key, so that a drive that hangs has one query at most.
std::string KeyOf(const std::string &input)
{
    if (input.size() >= 2 && input[1] == ':' && std::isalpha(static_cast<unsigned char>(input[0])))
        return {static_cast<char>(std::toupper(static_cast<unsigned char>(input[0]))), ':'};
    return input;
}

} // namespace

struct Win32DriveState {
    std::chrono::milliseconds budget{500};
    std::function<IDispatch *()> createObject;
    TimedGather gather;

    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Progress>> queries; // by key: the last one started
};

namespace
{

// The findings of a query that starts with this call, as far as they came within the deadline;
// for a drive that is stuck, those of its query still running, when it began with the same call.
Findings Gather(Win32DriveState &state, Step start, const std::string &input,
                TimedGather::Clock::time_point deadline)
{
    Findings asked;
    asked.start = start;
    asked.argument = input;
    const std::string key = KeyOf(input);
    const auto progress = std::make_shared<Progress>(asked);
    std::shared_ptr<Progress> previous;
    {
        std::lock_guard lock(state.mutex);
        previous = std::exchange(state.queries[key], progress);
    }
    const TimedGather::Outcome outcome = state.gather.Run(
        key, [progress, create = state.createObject, asked] { Query(create, asked, *progress); },
        deadline);
    if (outcome == TimedGather::Outcome::Done || outcome == TimedGather::Outcome::TimedOut)
        return progress->Current(); // what came in time

    // Nothing started: the one running for the key, if any, is the last one started.
    std::lock_guard lock(state.mutex);
    std::shared_ptr<Progress> &last = state.queries[key];
    if (last == progress)
        last = previous;
    if (outcome == TimedGather::Outcome::Stuck && last) {
        Findings found = last->Current();
        if (found.start == start && found.argument == input)
            return found;
    }
    return asked;
}

// A drive as its report's query found it.
class Win32Drive : public DriveObject
{
public:
    explicit Win32Drive(const Findings &found) : m_found(found) {}

    std::optional<int> DriveType() override { return m_found.type; }
    std::optional<int64_t> SerialNumber() override { return m_found.serial; }
    std::optional<uint64_t> AvailableSpace() override { return m_found.available; }
    std::optional<uint64_t> TotalSize() override { return m_found.total; }
    // On Windows the letter is the drive; there is nothing behind it to name.
    std::string Description() const override { return {}; }

private:
    Findings m_found;
};

// One report's file-system object: each call is answered by the query that an earlier call of
// the report started, when that query made the same call with the same input; otherwise a query
// starts with it. The report's calls go into one query.
class Win32FileSystemObject : public FileSystemObject
{
public:
    Win32FileSystemObject(std::shared_ptr<Win32DriveState> state,
                          TimedGather::Clock::time_point deadline)
        : m_state(std::move(state)), m_deadline(deadline)
    {
    }

    std::optional<std::string> GetAbsolutePathName(const std::string &path) override
    {
        return Answer(Step::AbsolutePath, path).absolutePath;
    }
    std::optional<std::string> GetDriveName(const std::string &path) override
    {
        return Answer(Step::DriveName, path).driveName;
    }
    std::unique_ptr<DriveObject> GetDrive(const std::string &driveName) override
    {
        const Findings &found = Answer(Step::Drive, driveName);
        if (!found.drive)
            return nullptr;
        return std::make_unique<Win32Drive>(found);
    }

private:
    const Findings &Answer(Step step, const std::string &input)
    {
        if (!m_found || m_found->InputOf(step) != input)
            m_found = Gather(*m_state, step, input, m_deadline);
        return *m_found;
    }

    std::shared_ptr<Win32DriveState> m_state;
    TimedGather::Clock::time_point m_deadline; // the end of this report's budget
    std::optional<Findings> m_found;
};

} // namespace

Win32DriveSource::Win32DriveSource() : Win32DriveSource(Options()) {}

Win32DriveSource::Win32DriveSource(Options options) : m_state(std::make_shared<Win32DriveState>())
{
    m_state->budget = options.reportBudget;
    m_state->createObject = std::move(options.createObject);
}

Win32DriveSource::~Win32DriveSource() = default;

std::unique_ptr<FileSystemObject> Win32DriveSource::CreateFileSystemObject()
{
    return std::make_unique<Win32FileSystemObject>(m_state,
                                                   TimedGather::Clock::now() + m_state->budget);
}

int Win32DriveSource::PendingQueries() const
{
    return m_state->gather.Pending();
}
