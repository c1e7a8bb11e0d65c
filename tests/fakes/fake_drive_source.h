#pragma once

#include "drive_source.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A scripted drive source: each drive answers from a script, every call can be made to fail, and
// every call is logged. Objects count themselves, so a test can see that a report released all.
// A call can be held, as a drive that stopped answering holds it, until the test lets it go.
// The calls may come from another thread than the test's: the script is read and the log
// written under a lock, and a test reads `calls` once the report is over (or through Calls()).
class FakeDriveSource : public DriveSource
{
public:
    using Bytes = std::optional<double>;

    struct Drive {
        std::optional<DriveTypeCode> type = DriveTypeCode::Fixed; // nullopt: the read fails
        std::optional<int64_t> serial = 0;
        // The n-th read of a size in one report gets the n-th answer; the last one repeats.
        std::vector<Bytes> available{Bytes(0)};
        std::vector<Bytes> total{Bytes(0)};
        std::string description;
    };

    std::map<char, Drive> drives; // by upper-case letter
    // Resolving never waits, and a drive's facts are ready unless its serial number is held.
    bool resolvesAtOnce = false;
    bool failCreate = false;
    bool failAbsolutePath = false;
    bool failDriveName = false;

    std::vector<std::string> calls;       // "GetDrive(C:)", "AvailableSpace", ...
    std::vector<std::thread::id> threads; // the thread each call came on
    std::atomic<int> liveObjects{0};      // file-system and drive objects not yet released

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override
    {
        if (!Log("CreateFileSystemObject") || failCreate)
            return nullptr;
        return std::make_unique<Fso>(*this);
    }

    // Calls logged as `call` ("SerialNumber", "GetDrive(D:)") wait from now on until LetGo.
    void Hold(const std::string &call)
    {
        std::lock_guard lock(m_mutex);
        m_held = call;
    }
    void LetGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held.clear();
        }
        m_released.notify_all();
    }
    // Calls waiting in a hold now.
    int Waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return calls;
    }
    bool ResolvesAtOnce() const override { return resolvesAtOnce; }

private:
    // Logs a call, and holds it while it is the held one. Always true.
    bool Log(const std::string &call)
    {
        std::unique_lock lock(m_mutex);
        calls.push_back(call);
        threads.push_back(std::this_thread::get_id());
        if (m_held == call) {
            ++m_waiting;
            m_released.wait(lock, [&] { return m_held != call; });
            --m_waiting;
        }
        return true;
    }
    Drive Script(char letter, bool &found)
    {
        std::lock_guard lock(m_mutex);
        const auto it = drives.find(letter);
        found = it != drives.end();
        return found ? it->second : Drive();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::string m_held;
    int m_waiting = 0;

    class Counted
    {
    public:
        explicit Counted(FakeDriveSource &s) : m_source(s) { ++m_source.liveObjects; }
        ~Counted() { --m_source.liveObjects; }
        Counted(const Counted &) = delete;
        Counted &operator=(const Counted &) = delete;

    protected:
        FakeDriveSource &m_source;
    };

    class DriveObj : public DriveObject, Counted
    {
    public:
        DriveObj(FakeDriveSource &s, Drive script) : Counted(s), m_script(std::move(script)) {}

        std::optional<DriveTypeCode> DriveType() override
        {
            m_source.Log("DriveType");
            return m_script.type;
        }
        std::optional<int64_t> SerialNumber() override
        {
            m_source.Log("SerialNumber");
            return m_script.serial;
        }
        std::optional<double> AvailableSpace() override
        {
            m_source.Log("AvailableSpace");
            return Next(m_script.available, m_availableReads);
        }
        std::optional<double> TotalSize() override
        {
            m_source.Log("TotalSize");
            return Next(m_script.total, m_totalReads);
        }
        std::string Description() const override { return m_script.description; }
        bool FactsReady(std::chrono::steady_clock::time_point) override
        {
            std::lock_guard lock(m_source.m_mutex);
            return m_source.resolvesAtOnce && m_source.m_held != "SerialNumber";
        }

    private:
        static Bytes Next(const std::vector<Bytes> &answers, size_t &reads)
        {
            if (answers.empty())
                return std::nullopt;
            const size_t i = reads < answers.size() ? reads : answers.size() - 1;
            ++reads;
            return answers[i];
        }

        Drive m_script;
        size_t m_availableReads = 0;
        size_t m_totalReads = 0;
    };

    class Fso : public FileSystemObject, Counted
    {
    public:
        explicit Fso(FakeDriveSource &s) : Counted(s) {}

        std::optional<std::string> GetAbsolutePathName(const std::string &path) override
        {
            m_source.Log("GetAbsolutePathName(" + path + ")");
            if (m_source.failAbsolutePath)
                return std::nullopt;
            return path;
        }
        std::optional<std::string> GetDriveName(const std::string &path) override
        {
            m_source.Log("GetDriveName(" + path + ")");
            if (m_source.failDriveName)
                return std::nullopt;
            return path.substr(0, 2);
        }
        std::unique_ptr<DriveObject> GetDrive(const std::string &driveName) override
        {
            m_source.Log("GetDrive(" + driveName + ")");
            if (driveName.size() != 2 || driveName[1] != ':')
                return nullptr;
            bool found = false;
            Drive script = m_source.Script(driveName[0], found);
            if (!found)
                return nullptr;
            return std::make_unique<DriveObj>(m_source, std::move(script));
        }
    };
};
