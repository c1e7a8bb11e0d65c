#include "command_launch_linux.h"

#include "qstring_printer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{

// What the probe program recorded about its own start.
struct ProbeRecord {
    QStringList arguments;
    QString standardInput;
    QString standardError;
    QString otherDescriptors;
    bool sessionLeader = false;
};

class CommandLaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_bin = m_dir.filePath(u"bin"_qs);
        ASSERT_TRUE(QDir().mkpath(m_bin));
        m_out = m_dir.filePath(u"probe.out"_qs);
        qputenv("HOSTLENS_PROBE_OUT", QFile::encodeName(m_out));
    }
    void TearDown() override { qunsetenv("HOSTLENS_PROBE_OUT"); }

    // Puts the probe program at path (made under the temporary folder).
    QString installProbe(const QString &relativePath)
    {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::copy(QStringLiteral(HOSTLENS_ARGV_PROBE), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString writeFile(const QString &relativePath, const QByteArray &content, bool executable)
    {
        const QString path = m_dir.filePath(relativePath);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        file.setPermissions(permissions);
        return path;
    }

    // Waits for every child to end and be collected, then reads what the probe wrote.
    static bool waitForChildren(LinuxCommandLauncher &launcher)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            launcher.reapExitedChildren();
            if (launcher.unreapedChildren() == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::optional<ProbeRecord> readProbe() const
    {
        QFile file(m_out);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QList<QByteArray> entries = file.readAll().split('\0');
        if (entries.size() < 5)
            return std::nullopt;
        entries.removeLast(); // after the last NUL
        ProbeRecord record;
        record.sessionLeader = entries.takeLast() == "leader=1";
        record.otherDescriptors = QString::fromUtf8(entries.takeLast().mid(4));
        record.standardError = QString::fromUtf8(entries.takeLast().mid(7));
        record.standardInput = QString::fromUtf8(entries.takeLast().mid(6));
        for (const QByteArray &entry : entries)
            record.arguments.append(QString::fromUtf8(entry));
        return record;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_out;
};

} // namespace

TEST_F(CommandLaunchTest, ShellMetacharactersArriveAsPlainArgumentText)
{
    installProbe(u"bin/probe"_qs);
    const QString pwned = m_dir.filePath(u"pwned"_qs);
    LinuxCommandLauncher launcher(QStringList{m_bin});
    // A descriptor of ours without close-on-exec must still not reach the child.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const QString line =
        u"probe a;b c|d && $(touch %1) `touch %1` > %1 \"x y\" 'z' * ~ \\$HOME"_qs.arg(pwned);
    const LaunchResult result = launcher.Launch((line).toStdString(), WindowStyle::NormalFocus);
    ::close(leaked);
    ASSERT_EQ(result, (LaunchResult{true, {}}));
    ASSERT_TRUE(waitForChildren(launcher));

    const auto record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments,
              (QStringList{u"probe"_qs, u"a;b"_qs, u"c|d"_qs, u"&&"_qs, u"$(touch"_qs,
                           pwned + u")"_qs, u"`touch"_qs, pwned + u"`"_qs, u">"_qs, pwned,
                           u"x y"_qs, u"'z'"_qs, u"*"_qs, u"~"_qs, u"\\$HOME"_qs}));
    EXPECT_FALSE(QFile::exists(pwned));
    EXPECT_EQ(record->standardInput, u"/dev/null"_qs);
    EXPECT_EQ(record->otherDescriptors, QString());
    EXPECT_TRUE(record->sessionLeader);
}

TEST_F(CommandLaunchTest, AClosedStderrOfOursBecomesDevNullForTheChild)
{
    installProbe(u"bin/probe"_qs);
    LinuxCommandLauncher launcher(QStringList{m_bin});
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    ASSERT_GE(saved, 0);
    ::close(STDERR_FILENO);
    const LaunchResult result = launcher.Launch((u"probe"_qs).toStdString(), 1);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ASSERT_TRUE(result.started);
    ASSERT_TRUE(waitForChildren(launcher));
    const auto record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->standardError, u"/dev/null"_qs);
    EXPECT_EQ(record->otherDescriptors, QString());
}

TEST_F(CommandLaunchTest, UnquotedPathWithBlanksSkipsADirectoryOfTheShorterName)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(u"My"_qs))); // the first candidate, a directory
    const QString probe = installProbe(u"My Tools/info"_qs);
    LinuxCommandLauncher launcher(QStringList{});
    ASSERT_TRUE(launcher.Launch((probe + u" --all"_qs).toStdString(), WindowStyle::MinimizedFocus).started);
    ASSERT_TRUE(waitForChildren(launcher));
    const auto record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, (QStringList{probe, u"--all"_qs}));
}

TEST_F(CommandLaunchTest, StartHandsTheLinkToXdgOpenOnTheSearchPath)
{
    writeFile(u"bin/xdg-open"_qs,
              "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done"
              " > \"$HOSTLENS_PROBE_OUT.part\" && mv \"$HOSTLENS_PROBE_OUT.part\""
              " \"$HOSTLENS_PROBE_OUT\"\n",
              true);
    const QString link = u"mailto:someone@example.org?subject=Hostlens 1.0.0&body=a;b|c"_qs;
    for (const QString &start : {u"Start"_qs, u"start"_qs, u"START"_qs}) {
        SCOPED_TRACE(start.toStdString());
        QFile::remove(m_out);
        LinuxCommandLauncher launcher(QStringList{m_bin});
        ASSERT_TRUE(launcher.Launch((start + u" "_qs + link).toStdString(), WindowStyle::MinimizedFocus).started);
        ASSERT_TRUE(waitForChildren(launcher));
        QFile file(m_out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> entries = file.readAll().split('\0');
        ASSERT_EQ(entries.size(), 3); // $0, the link, and the empty tail after the last NUL
        EXPECT_EQ(QString::fromUtf8(entries[0]), m_bin + u"/xdg-open"_qs);
        EXPECT_EQ(QString::fromUtf8(entries[1]), link);
    }
}

TEST_F(CommandLaunchTest, ARealStartOnTheSearchPathIsRunInstead)
{
    installProbe(u"bin/Start"_qs);
    LinuxCommandLauncher launcher(QStringList{m_bin});
    ASSERT_TRUE(launcher.Launch((u"Start https://example.org/"_qs).toStdString(), 2).started);
    ASSERT_TRUE(waitForChildren(launcher));
    const auto record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, (QStringList{u"Start"_qs, u"https://example.org/"_qs}));
}

TEST_F(CommandLaunchTest, DefaultSearchPathIsTheEnvironment)
{
    installProbe(u"bin/probe"_qs);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_bin));
    LinuxCommandLauncher launcher;
    const LaunchResult result = launcher.Launch((u"probe from-path"_qs).toStdString(), 1);
    qunsetenv("PATH");
    const QStringList unsetPath = LinuxCommandLauncher::environmentSearchPath();
    qputenv("PATH", savedPath);
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_TRUE(waitForChildren(launcher));
    ASSERT_TRUE(readProbe());
    EXPECT_EQ(readProbe()->arguments, (QStringList{u"probe"_qs, u"from-path"_qs}));
    EXPECT_TRUE(unsetPath.contains(u"/bin"_qs));
}

TEST_F(CommandLaunchTest, FailuresAreReportedNotRaised)
{
    writeFile(u"bin/garbage"_qs,
              "\x7f"
              "ELF not really",
              true);
    writeFile(u"bin/notexec"_qs, "#!/bin/sh\n", false);
    ASSERT_TRUE(QDir().mkpath(m_bin + u"/adir"_qs));
    LinuxCommandLauncher launcher(QStringList{m_bin});
    const QString cases[] = {
        u""_qs,
        u" \t "_qs,
        u"nosuchprogram"_qs,
        u"notexec"_qs,
        u"adir"_qs,
        m_bin + u"/adir"_qs,
        u"garbage arg"_qs,
        u"Start https://example.org/"_qs, // no xdg-open here
    };
    for (const QString &line : cases) {
        SCOPED_TRACE(line.toStdString());
        const LaunchResult result = launcher.Launch((line).toStdString(), 1);
        EXPECT_FALSE(result.started);
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_EQ(launcher.unreapedChildren(), 0u);
    const LaunchResult garbage = launcher.Launch((u"garbage"_qs).toStdString(), 1);
    EXPECT_TRUE(garbage.error.starts_with("Cannot start")) << garbage.error;
}

TEST_F(CommandLaunchTest, ExecutableFileTestOnRealFiles)
{
    const QString program = installProbe(u"bin/probe"_qs);
    const QString plain = writeFile(u"plain"_qs, "x", false);
    const QString link = m_dir.filePath(u"link"_qs);
    ASSERT_TRUE(QFile::link(program, link));
    EXPECT_TRUE(LinuxCommandLauncher::isExecutableRegularFile(program));
    EXPECT_TRUE(LinuxCommandLauncher::isExecutableRegularFile(link));
    EXPECT_FALSE(LinuxCommandLauncher::isExecutableRegularFile(plain));
    EXPECT_FALSE(LinuxCommandLauncher::isExecutableRegularFile(m_bin));
    EXPECT_FALSE(LinuxCommandLauncher::isExecutableRegularFile(m_dir.filePath(u"missing"_qs)));
    EXPECT_FALSE(LinuxCommandLauncher::isExecutableRegularFile(program + QChar(u'\0') + u"x"_qs));
}
