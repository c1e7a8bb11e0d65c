#pragma once

#include "drive_source.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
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
        QString description;
    };

    std::map<char, Drive> drives; // by upper-case letter
    bool failCreate = false;
    bool failAbsolutePath = false;
    bool failDriveName = false;

    QStringList calls;   // "GetDrive(C:)", "AvailableSpace", ...
    int liveObjects = 0; // file-system and drive objects not yet released

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override
    {
        calls << QStringLiteral("CreateFileSystemObject");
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
            m_source.calls << QStringLiteral("DriveType");
            return m_script.type;
        }
        std::optional<int64_t> SerialNumber() override
        {
            m_source.calls << QStringLiteral("SerialNumber");
            return m_script.serial;
        }
        std::optional<uint64_t> AvailableSpace() override
        {
            m_source.calls << QStringLiteral("AvailableSpace");
            return Next(m_script.available, m_availableReads);
        }
        std::optional<uint64_t> TotalSize() override
        {
            m_source.calls << QStringLiteral("TotalSize");
            return Next(m_script.total, m_totalReads);
        }
        QString Description() const override { return m_script.description; }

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

        std::optional<QString> GetAbsolutePathName(const QString &path) override
        {
            m_source.calls << QStringLiteral("GetAbsolutePathName(%1)").arg(path);
            if (m_source.failAbsolutePath)
                return std::nullopt;
            return path;
        }
        std::optional<QString> GetDriveName(const QString &path) override
        {
            m_source.calls << QStringLiteral("GetDriveName(%1)").arg(path);
            if (m_source.failDriveName)
                return std::nullopt;
            return path.left(2);
        }
        std::unique_ptr<DriveObject> GetDrive(const QString &driveName) override
        {
            m_source.calls << QStringLiteral("GetDrive(%1)").arg(driveName);
            if (driveName.size() != 2 || driveName.at(1) != QLatin1Char(':'))
                return nullptr;
            const auto it = m_source.drives.find(driveName.at(0).toLatin1());
            if (it == m_source.drives.end())
                return nullptr;
            return std::make_unique<DriveObj>(m_source, it->second);
        }
    };
};
