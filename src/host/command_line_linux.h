#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// How a whole command line becomes a program and its arguments on Linux. The program is found
// the way classic process creation finds it when it is handed one line and no separate program
// name; the arguments are split by the usual Windows command-line rules. Lines, names and paths
// are bytes (UTF-8 by convention, but a file name need not be): every rule here is about ASCII
// blanks, quotes, backslashes and slashes, so it never cuts a multibyte character. Pure
// functions: the file system is reached only through ProgramLookup.

// What the resolver may ask of the machine.
struct ProgramLookup {
    // Directories searched for a name without a directory, in order; empty and relative ones are
    // passed over.
    std::vector<std::string> searchPath;
    // True when the path names a regular file this user may execute (never a directory).
    std::function<bool(const std::string &path)> isExecutableFile;
};

// No candidate longer than this is tried: the system cannot execute a longer path, and the bound
// keeps a huge unquoted line from costing a look-up per blank over its whole length.
inline constexpr std::size_t MaxProgramPathBytes = 4096;

struct ResolvedCommand {
    enum class Kind {
        Program,    // programPath is the file to run
        LinkOpener, // the name was `Start` and no such program exists: open the argument as a link
    };
    Kind kind = Kind::Program;
    std::string programName;  // the name as the line wrote it, without its quotes
    std::string programPath;  // where it was found; empty for the link opener
    std::string argumentText; // everything after the program's name, untouched
    bool operator==(const ResolvedCommand &) const = default;
};

struct CommandResolution {
    ResolvedCommand command; // meaningful only when error is empty
    std::string error;       // why no program could be found; empty on success
    bool ok() const { return error.empty(); }
};

// Finds the program a command line names. Leading blanks are skipped. A line that starts with a
// double quote names the program up to the next quote (or the end). Otherwise the text up to the
// first blank is tried, then up to each further blank in turn, and finally the whole text. A
// candidate with a '/' is a path; one without is searched in lookup.searchPath. A bare `Start`
// (any case) that is not found on the search path resolves to the link opener.
CommandResolution resolveCommandLine(const std::string &commandLine, const ProgramLookup &lookup);

// Splits argument text as the Microsoft C runtime does: blanks and tabs separate arguments;
// double quotes group (a quote may open or close in the middle of an argument, and "" gives an
// empty argument); 2n backslashes before a quote give n backslashes and the quote groups, 2n+1
// give n backslashes and a literal quote; backslashes elsewhere are literal; inside a quoted
// part "" is a literal quote and the part goes on. An open quote at the end closes itself.
std::vector<std::string> splitArguments(const std::string &argumentText);

// The inverse of splitArguments: text that splits back into exactly this one argument.
std::string quoteArgument(const std::string &argument);
// The arguments quoted and joined by single blanks; splitArguments gives the list back.
std::string joinArguments(const std::vector<std::string> &arguments);

// What to execute: the file and the full argument vector, argument 0 first.
struct LaunchPlan {
    std::string executablePath;
    std::vector<std::string> arguments;
    bool operator==(const LaunchPlan &) const = default;
};

struct LaunchPlanResult {
    LaunchPlan plan;   // meaningful only when error is empty
    std::string error; // why nothing can be started; empty on success
    bool ok() const { return error.empty(); }
};

// The whole road from a command line to what is executed. A program gets its name as argument 0
// and its split argument text after it. The link opener becomes xdg-open, found on the search
// path, given the argument text without its surrounding blanks as one argument (a mail link may
// hold blanks). A NUL character anywhere in what would be executed is refused, because it could
// not reach the program intact.
LaunchPlanResult planLaunch(const std::string &commandLine, const ProgramLookup &lookup);
