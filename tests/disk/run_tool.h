#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Runs a system tool directly (no shell) and collects what it says.
struct ToolResult {
    bool started = false;
    int exitCode = -1;
    QString out;
    QString err;
    bool ok() const { return started && exitCode == 0; }
};

inline QString FindTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return path;
}

inline ToolResult RunTool(const QString &name, const QStringList &args)
{
    ToolResult r;
    const QString program = FindTool(name);
    if (program.isEmpty()) {
        r.err = name + " not found";
        return r;
    }
    QProcess p;
    p.start(program, args);
    r.started = p.waitForStarted(10000);
    if (!r.started) {
        r.err = p.errorString();
        return r;
    }
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = name + " did not finish";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return r;
}
