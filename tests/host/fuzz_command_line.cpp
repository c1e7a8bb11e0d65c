// libFuzzer target for the command-line resolver and the argument splitter. The first byte picks
// how the rest becomes text (UTF-8, or raw UTF-16 so unpaired surrogates and NULs occur too).
// Any broken invariant aborts, which the fuzzer reports as a crash.
#include "command_line.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A small fixed file system, so that found and not-found paths are both explored.
bool isExecutable(const QString &path, int &calls)
{
    ++calls;
    require(!path.contains(QChar(u'\0')) && path.size() <= MaxProgramPathChars);
    return path == u"/bin/a" || path == u"/bin/a b" || path == u"/x y/\"z" ||
           path == u"/bin/xdg-open" || path == u"/bin/Start" || path == u"./p q";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool utf16 = data[0] & 1;
    const bool realStart = data[0] & 2;
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const qsizetype restSize = static_cast<qsizetype>(size - 1);
    const QString line = utf16 ? QString(reinterpret_cast<const QChar *>(rest), restSize / 2)
                               : QString::fromUtf8(rest, restSize);

    const QStringList arguments = splitArguments(line);
    require(splitArguments(joinArguments(arguments)) == arguments);
    for (const QString &argument : arguments)
        require(splitArguments(quoteArgument(argument)) == QStringList{argument});

    int calls = 0;
    const QStringList searchPath{u"/usr/bin"_qs, u"/bin"_qs};
    const ProgramLookup lookup{searchPath, [&calls, realStart](const QString &path) {
                                   if (!realStart && path == u"/bin/Start")
                                       return false;
                                   return isExecutable(path, calls);
                               }};
    const CommandResolution r = resolveCommandLine(line, lookup);
    require(calls <= (MaxProgramPathChars + 2) * searchPath.size());
    if (r.ok()) {
        require(!r.command.programName.isEmpty());
        require(line.endsWith(r.command.argumentText));
        require((r.command.kind == ResolvedCommand::Kind::LinkOpener) ==
                r.command.programPath.isEmpty());
    } else {
        require(!r.error.isEmpty());
    }

    const LaunchPlanResult plan = planLaunch(line, lookup);
    require(plan.ok() == (r.ok() && plan.error.isEmpty()));
    if (plan.ok()) {
        require(!plan.plan.executablePath.isEmpty() && !plan.plan.arguments.isEmpty());
        for (const QString &argument : plan.plan.arguments)
            require(!argument.contains(QChar(u'\0')));
    }
    return 0;
}
