#pragma once

// The project's slow FUSE filesystem (fusefs/slow_fs.cpp) mounted for a test, as a network share
// (type fuse.sshfs) or as a FUSE block device (type fuseblk, on a loop device, as ntfs-3g mounts
// a disk). Mount it in a mount namespace of the test's own (PrivateMounts). Everything it set up
// is undone when it goes: the daemon is let go and ended, which also ends any query still
// waiting for it, and the mount and loop device are removed.
#include "drive_source_linux.h"
#include "run_tool.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <sys/stat.h>

// The letter a run gives the drive mounted at `place` at its start; 0 for none. Read from the
// mount table alone, without asking the filesystem.
inline char LetterAt(const std::string &place)
{
    for (const DriveEntry &d : LoadDriveMap("/proc/self/mountinfo", "/sys")) {
        if (d.mounted && d.mount.mountPoint == place)
            return d.letter;
    }
    return 0;
}

class SlowMount
{
public:
    enum class Kind { Share, BlockDevice };

    // `delay`: milliseconds before statfs answers, or "hang". `size`: the filesystem's own
    // options for its size ("--blocks=N", "--free=N").
    bool Mount(Kind kind, const std::string &delay, const std::vector<std::string> &size = {})
    {
        if (::geteuid() != 0)
            return Fail("not root: mounting FUSE filesystems here needs root");
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return Fail("no /dev/fuse");
        if (!PrivateMounts())
            return Fail("no mount namespace of its own for the test");
        if (!m_dir.made())
            return Fail("no temporary folder");
        m_control = m_dir.path("delay");
        SetDelay(delay);
        m_place = m_dir.path(kind == Kind::Share ? "share" : "disk");
        ::mkdir(m_place.c_str(), 0755);

        std::string options;
        if (kind == Kind::Share) {
            options = "fsname=alice@files.example:/export,subtype=sshfs";
        } else {
            const std::string image = m_dir.path("disk.img");
            if (!WriteFile(image, std::string(1 << 20, '\0')))
                return Fail("cannot make the image file");
            const ToolResult loop = RunTool("losetup", {"--find", "--show", image});
            if (!loop.ok())
                return Fail("loop devices unavailable: " + loop.err);
            m_device = loop.out;
            options = "blkdev,fsname=" + m_device;
        }
        std::vector<std::string> argv{HOSTLENS_TEST_SLOWFS, "--control=" + m_control};
        argv.insert(argv.end(), size.begin(), size.end());
        argv.insert(argv.end(), {"-f", "-o", options, m_place});
        m_daemon = std::make_unique<proc::Background>(argv, std::map<std::string, std::string>{},
                                                      m_dir.path("slowfs.log"));
        // Mounted once the mount table shows it; nothing here asks the filesystem itself.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (IsMounted())
                return true;
            if (!m_daemon->running())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Fail("the slow filesystem did not mount");
    }

    void SetDelay(const std::string &delay)
    {
        // Written whole under another name and moved in place, so a read never sees half.
        WriteFile(m_control + ".new", delay);
        std::rename((m_control + ".new").c_str(), m_control.c_str());
    }

    ~SlowMount()
    {
        if (m_daemon) {
            SetDelay("0");
            m_daemon->kill();
        }
        if (!m_place.empty() && IsMounted()) // the daemon's end may have taken it down
            RunTool("umount", {"-l", m_place});
        if (!m_device.empty())
            RunTool("losetup", {"-d", m_device});
    }

    const std::string &mountPoint() const { return m_place; }
    const std::string &why() const { return m_why; }

private:
    bool IsMounted() const
    {
        std::ifstream table("/proc/self/mountinfo");
        for (std::string line; std::getline(table, line);) {
            if (line.find(' ' + m_place + ' ') != std::string::npos)
                return true;
        }
        return false;
    }

    bool Fail(const std::string &why)
    {
        m_why = why;
        return false;
    }

    testsupport::ScratchDir m_dir{"hostlens-disk"};
    std::string m_control;
    std::string m_place;
    std::string m_device;
    std::unique_ptr<proc::Background> m_daemon;
    std::string m_why;
};
