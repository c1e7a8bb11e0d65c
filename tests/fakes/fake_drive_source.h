#pragma once

#include "drive_source.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A scripted drive source: each drive answers from a script, every call can be made to fail, and
// every call is logged. Objects count themselves, so a test can see that a report released all.
class FakeDriveSource : public DriveSource
{
public:
    using Bytes = std::optional<uint64_t>;

    struct Drive {
        std::optional<int> type = DriveTypeCode::Fixed; // nullopt: the read fails
        std::optional<int64_t> serial = 0;
        // The n-th read of a size in one report gets the n-th answer; the last one repeats.
        std::vector<Bytes> available{Bytes(0)};
        std::vector<Bytes> total{Bytes(0)};
        std::string description;
    };

    std::map<char, Drive> drives; // by upper-case letter
    bool failCreate = false;
    bool failAbsolutePath = false;
    bool failDriveName = false;

    std::vector<std::string> calls; // "GetDrive(C:)", "AvailableSpace", ...
    int liveObjects = 0;            // file-system and drive objects not yet released

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override
    {
        calls.push_back("CreateFileSystemObject");
        if (failCreate)
            return nullptr;
        return std::make_unique<Fso>(*this);
    }

private:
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

        std::optional<int> DriveType() override
        {
            m_source.calls.push_back("DriveType");
            return m_script.type;
        }
        std::optional<int64_t> SerialNumber() override
        {
            m_source.calls.push_back("SerialNumber");
            return m_script.serial;
        }
        std::optional<uint64_t> AvailableSpace() override
        {
            m_source.calls.push_back("AvailableSpace");
            return Next(m_script.available, m_availableReads);
        }
        std::optional<uint64_t> TotalSize() override
        {
            m_source.calls.push_back("TotalSize");
            return Next(m_script.total, m_totalReads);
        }
        std::string Description() const override { return m_script.description; }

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
            m_source.calls.push_back("GetAbsolutePathName(" + path + ")");
            if (m_source.failAbsolutePath)
                return std::nullopt;
            return path;
        }
        std::optional<std::string> GetDriveName(const std::string &path) override
        {
            m_source.calls.push_back("GetDriveName(" + path + ")");
            if (m_source.failDriveName)
                return std::nullopt;
            return path.substr(0, 2);
        }
        std::unique_ptr<DriveObject> GetDrive(const std::string &driveName) override
        {
            m_source.calls.push_back("GetDrive(" + driveName + ")");
            if (driveName.size() != 2 || driveName[1] != ':')
                return nullptr;
            const auto it = m_source.drives.find(driveName[0]);
            if (it == m_source.drives.end())
                return nullptr;
            return std::make_unique<DriveObj>(m_source, it->second);
        }
    };
};
