/*
 * Turns a command line of raw bytes into the exact file to execute and its argument vector,
 * without starting anything. planLaunch calls resolveCommandLine to choose between a program and
 * the link opener, then either splits the remaining text or passes it whole to xdg-open. Both the
 * program and xdg-open are found through findProgram, so the same limits and search apply to them.
 * Errors are returned as text, and an empty error means success. quoteArgument and joinArguments
 * write what splitArguments reads, so a change to one side's escaping needs the matching change on
 * the other.
 */
#include "command_line_linux.h"

#include "command_launch.h"

#include "posixio.h"

#include <optional>
#include <utility>

namespace
{

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool hasNul(const std::string &text)
{
    return text.find('\0') != std::string::npos;
}

// Gives the path to execute, or nothing when the name is unusable or no file matches. A slash
// anywhere makes the name a path: "./tool" is tested directly, while "tool" goes through the
// search directories.
std::optional<std::string> findProgram(const std::string &name, const ProgramLookup &lookup)
{
    // A NUL would cut the name short on its way to the system, so the look-up would test a
    // different file than the one named.
    if (name.empty() || name.size() > MaxProgramPathBytes || hasNul(name))
        return std::nullopt;
    // Calling an empty std::function would throw, so a missing look-up counts as nothing found.
    if (!lookup.isExecutableFile)
        return std::nullopt;
    if (name.find('/') != std::string::npos)
        return lookup.isExecutableFile(name) ? std::optional<std::string>(name) : std::nullopt;
    return posixio::findInPath(name, lookup.searchPath, [&lookup](const std::string &path) {
        // The name was measured above, but the directory adds to it. The length is tested first,
        // so an over-long path never reaches the file system.
        return path.size() <= MaxProgramPathBytes && lookup.isExecutableFile(path);
    });
}

CommandResolution found(ResolvedCommand::Kind kind, std::string name, std::string path,
                        std::string rest)
{
    return {{kind, std::move(name), std::move(path), std::move(rest)}, {}};
}

CommandResolution failed(std::string error)
{
    return {{}, std::move(error)};
}

} // namespace

// The name and the text after it are cut from the line without change. In "tool  -v", a match on
// "tool" leaves "  -v" as argument text, and splitArguments or planLaunch deals with the blanks.
CommandResolution resolveCommandLine(const std::string &commandLine, const ProgramLookup &lookup)
{
    const std::size_t n = commandLine.size();
    std::size_t start = 0;
    while (start < n && isBlank(commandLine[start]))
        ++start;
    if (start == n)
        return failed("The command line is empty.");

    if (commandLine[start] == '"') {
        // A quoted start names the program exactly; there is no second try.
        const std::size_t close = commandLine.find('"', start + 1);
        // An unclosed quote makes the rest of the line the name: "my tool with only an opening
        // quote is looked up as one name with no arguments.
        const std::size_t nameEnd = close == std::string::npos ? n : close;
        std::string name = commandLine.substr(start + 1, nameEnd - start - 1);
        std::string rest =
            close == std::string::npos ? std::string() : commandLine.substr(close + 1);
        if (auto path = findProgram(name, lookup))
            return found(ResolvedCommand::Kind::Program, std::move(name), *path, std::move(rest));
        if (IsLinkOpenerName(name))
            return found(ResolvedCommand::Kind::LinkOpener, std::move(name), {}, std::move(rest));
        return failed("Cannot find the program \"" + ShortenedForMessage(name) + "\".");
    }

    // Unquoted: up to the first blank, then up to each further blank, then the whole text.
    bool first = true;
    // The loop has no end condition of its own, because the end of the line must also be tried as
    // a candidate; the check at the bottom leaves after that. Each blank in a row gives a further
    // candidate with one more trailing blank, since a file name may end in blanks.
    for (std::size_t end = start;; ++end) {
        if (end < n && !isBlank(commandLine[end]))
            continue;
        if (end - start > MaxProgramPathBytes)
            break;
        std::string name = commandLine.substr(start, end - start);
        // The look-up comes before the Start test, so an installed program of that name is run as
        // a program.
        if (auto path = findProgram(name, lookup))
            return found(ResolvedCommand::Kind::Program, std::move(name), *path,
                         commandLine.substr(end));
        if (first && IsLinkOpenerName(name))
            return found(ResolvedCommand::Kind::LinkOpener, std::move(name), {},
                         commandLine.substr(end));
        first = false;
        if (end == n)
            break;
    }
    return failed("Cannot find the program named by \"" + ShortenedForMessage(commandLine) + "\".");
}

// Works byte by byte and copies whatever is not a blank, quote or backslash, so bytes that are not
// valid UTF-8 pass through. Text holding only blanks gives an empty list.
std::vector<std::string> splitArguments(const std::string &argumentText)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool inQuotes = false;
    const std::size_t n = argumentText.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = argumentText[i];
        if (!inQuotes && isBlank(c)) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                // A moved-from string is valid but its content is unspecified, so it must be
                // cleared before the next argument is collected.
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            std::size_t j = i;
            while (j < n && argumentText[j] == '\\')
                ++j;
            const std::size_t count = j - i;
            if (j < n && argumentText[j] == '"') {
                // Half of the run survives before a quote: four backslashes give two and leave the
                // quote to group, five give two and a literal quote.
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current.push_back('"');
                    i = j + 1;
                } else {
                    i = j; // the quote groups; handled next round
                }
            } else {
                current.append(count, '\\');
                i = j;
            }
            continue;
        }
        if (c == '"') {
            // Both quotes are consumed and the group stays open, so "a""b c" is the one argument
            // a"b c.
            if (inQuotes && i + 1 < n && argumentText[i + 1] == '"') {
                current.push_back('"');
                i += 2;
            } else {
                inQuotes = !inQuotes;
                ++i;
            }
            continue;
        }
        current.push_back(c);
        ++i;
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

// Each run of backslashes is held back until what follows is known, because only a quote, either
// in the text or the closing one, changes its meaning.
std::string quoteArgument(const std::string &argument)
{
    // The blanks tested here must be those splitArguments separates on; otherwise an argument
    // could be left bare and come back in pieces.
    const bool plain = !argument.empty() && argument.find_first_of(" \t\"") == std::string::npos;
    if (plain)
        return argument;
    std::string quoted;
    quoted.reserve(argument.size() + 2);
    quoted.push_back('"');
    const std::size_t n = argument.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j < n && argument[j] == '\\')
            ++j;
        const std::size_t count = j - i;
        if (j == n) {
            // Doubled, so the closing quote stays a quote.
            quoted.append(count * 2, '\\');
            break;
        }
        if (argument[j] == '"') {
            quoted.append(count * 2 + 1, '\\');
            quoted.push_back('"');
        } else {
            quoted.append(count, '\\');
            quoted.push_back(argument[j]);
        }
        i = j + 1;
    }
    quoted.push_back('"');
    return quoted;
}

// An empty list gives an empty string, while a list with one empty argument gives a pair of
// quotes, so the two stay distinct when split again.
std::string joinArguments(const std::vector<std::string> &arguments)
{
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            joined.push_back(' ');
        joined += quoteArgument(arguments[i]);
    }
    return joined;
}

LaunchPlanResult planLaunch(const std::string &commandLine, const ProgramLookup &lookup)
{
    const CommandResolution resolution = resolveCommandLine(commandLine, lookup);
    // The command is meaningful only after this test, so nothing below may move above it.
    if (!resolution.ok())
        return {{}, resolution.error};
    const ResolvedCommand &command = resolution.command;

    LaunchPlan plan;
    if (command.kind == ResolvedCommand::Kind::Program) {
        plan.executablePath = command.programPath;
        plan.arguments.push_back(command.programName);
        for (std::string &argument : splitArguments(command.argumentText))
            plan.arguments.push_back(std::move(argument));
    } else {
        const std::string &text = command.argumentText;
        std::size_t from = 0;
        std::size_t to = text.size();
        while (from < to && isBlank(text[from]))
            ++from;
        while (to > from && isBlank(text[to - 1]))
            --to;
        // Only the outer blanks go. Splitting here would turn a link with inner blanks into
        // several arguments.
        std::string link = text.substr(from, to - from);
        if (link.empty())
            return {{}, command.programName + " was given no link to open."};
        // The opener is looked up only once there is a link, so a bare Start reports the missing
        // link even where xdg-open is not installed.
        const std::optional<std::string> opener = findProgram("xdg-open", lookup);
        if (!opener)
            return {{}, "Cannot find xdg-open, which opens links."};
        plan.executablePath = *opener;
        plan.arguments = {"xdg-open", std::move(link)};
    }

    // Arguments reach a program as C strings, which end at the first NUL. The executable path
    // needs no test here because findProgram refuses a name with a NUL.
    for (const std::string &argument : plan.arguments) {
        if (hasNul(argument))
            return {{},
                    "The command line holds a NUL character, which cannot be passed to a "
                    "program."};
    }
    return {std::move(plan), {}};
}
