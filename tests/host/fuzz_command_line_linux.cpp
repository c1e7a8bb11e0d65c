// libFuzzer target for the command-line resolver and the argument splitter. Bit 1 of the first
// byte puts a real Start on the search path; the rest is the line, taken as raw bytes, so NULs,
// invalid UTF-8 and lone quotes and backslashes all occur. Any broken invariant aborts, which the
// fuzzer reports as a crash.
#include "command_line_linux.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A small fixed file system, so that found and not-found paths are both explored.
bool isExecutable(const std::string &path, std::size_t &calls)
{
    ++calls;
    require(path.find('\0') == std::string::npos && path.size() <= MaxProgramPathBytes);
    return path == "/bin/a" || path == "/bin/a b" || path == "/x y/\"z" ||
           path == "/bin/xdg-open" || path == "/bin/Start" || path == "./p q";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool realStart = data[0] & 2;
    const std::string line(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::vector<std::string> arguments = splitArguments(line);
    require(splitArguments(joinArguments(arguments)) == arguments);
    for (const std::string &argument : arguments)
        require(splitArguments(quoteArgument(argument)) == std::vector<std::string>{argument});

    std::size_t calls = 0;
    const std::vector<std::string> searchPath{"/usr/bin", "/bin"};
    const ProgramLookup lookup{searchPath, [&calls, realStart](const std::string &path) {
                                   if (!realStart && path == "/bin/Start")
                                       return false;
                                   return isExecutable(path, calls);
                               }};
    const CommandResolution r = resolveCommandLine(line, lookup);
    require(calls <= (MaxProgramPathBytes + 2) * searchPath.size());
    if (r.ok()) {
        require(!r.command.programName.empty());
        require(line.ends_with(r.command.argumentText));
        require((r.command.kind == ResolvedCommand::Kind::LinkOpener) ==
                r.command.programPath.empty());
    } else {
        require(!r.error.empty());
    }

    const LaunchPlanResult plan = planLaunch(line, lookup);
    require(plan.ok() == (r.ok() && plan.error.empty()));
    if (plan.ok()) {
        require(!plan.plan.executablePath.empty() && !plan.plan.arguments.empty());
        for (const std::string &argument : plan.plan.arguments)
            require(argument.find('\0') == std::string::npos);
    }
    return 0;
}
