/*
 * Checks the byte-string form of the command line rules, where names and arguments are std::string
 * and need not be valid UTF-8. A line is resolved to a program or a link opener, and planLaunch
 * turns that into a path and an argument list. FakeFiles stands in for the disk: its callback
 * answers from a set and logs each question, so tests can check which paths were tried as well as
 * what was found. The random part at the end runs checkLine on long and hostile lines and then
 * tests the quoting round trip.
 */
#include "command_line_linux.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using Kind = ResolvedCommand::Kind;
using Strings = std::vector<std::string>;
using namespace std::string_literals;

namespace
{

// A file system of a few executable files, recording every path the resolver asks about.
struct FakeFiles {
    // One entry ends in a slash and one does not, yet both must join to a path with a single slash
    // before the name.
    Strings searchPath{std::string("/usr/local/bin"), std::string("/usr/bin/")};
    // The entry with two blanks in a row is found only when the resolver cuts at each blank and
    // leaves the text between cuts unchanged.
    std::set<std::string> executables{
        std::string("/usr/local/bin/tool"),
        std::string("/usr/bin/tool"),
        std::string("/usr/bin/hardinfo"),
        std::string("/usr/bin/xdg-open"),
        std::string("/opt/My Tools/info"),
        std::string("/opt/a"),
        std::string("/opt/a b"),
        std::string("/opt/two  blanks"),
        std::string("relative/dir/prog"),
    };
    // Filled by the callback, one entry per question and in order; it is not cleared between
    // look-ups.
    Strings asked;

    ProgramLookup lookup()
    {
        // The lambda keeps a pointer to this object, so the object must live as long as the
        // look-up is used. Replacing executables later affects it, but a new searchPath needs a
        // new lookup() call.
        return {searchPath, [this](const std::string &path) {
                    asked.push_back(path);
                    return executables.count(path) != 0;
                }};
    }
};

std::string withNul(const char *before, const char *after)
{
    // A plain C string ends at its first NUL, so the byte is inserted as a string of length one;
    // withNul("to", "ol") is five bytes long.
    return before + std::string(1, '\0') + after;
}

} // namespace

struct ResolveCase {
    const char *label;
    std::string line;
    // When true, the case adds /usr/bin/Start, which must win over the link meaning, but only for
    // that exact spelling.
    bool realStartOnPath;
    // Expected: an empty name means the line must fail.
    Kind kind;
    // Compared without the quotes that surrounded it in the line. An empty name switches the check
    // to failure, and the fields below are then ignored.
    std::string name;
    // Stays empty for a link, because the opener is looked up only when the plan is built.
    std::string path;
    // Begins right where the name ended: a blank or tab is kept, and after a closing quote it may
    // start with text, as in "b c".
    std::string argumentText;
};

TEST(CommandLineResolve, FindsTheProgramAsProcessCreationDoes)
{
    const std::string none;
    // Where a line has no quotes, the shortest candidate that exists wins: "/opt/a b c" stops at
    // "/opt/a" although "/opt/a b" exists too. "/opt/two  blanks x" first tries "/opt/two", then
    // the same with one blank, then the full name. A name containing a slash is tested as it
    // stands and not searched for, so "./hardinfo" fails.
    const ResolveCase cases[] = {
        {"quoted path with blanks", "\"/opt/My Tools/info\" -v"s, false, Kind::Program,
         "/opt/My Tools/info"s, "/opt/My Tools/info"s, " -v"s},
        {"quoted, text right after the quote", "\"/opt/a\"b c"s, false, Kind::Program, "/opt/a"s,
         "/opt/a"s, "b c"s},
        {"quote never closed", "\"/opt/My Tools/info"s, false, Kind::Program, "/opt/My Tools/info"s,
         "/opt/My Tools/info"s, none},
        {"quoted start gets no second try", "\"/opt/My\" Tools/info"s, false, Kind::Program, none,
         none, none},
        {"empty quotes", "\"\" tool"s, false, Kind::Program, none, none, none},
        {"unquoted path that exists only as the whole text", "/opt/My Tools/info"s, false,
         Kind::Program, "/opt/My Tools/info"s, "/opt/My Tools/info"s, none},
        {"unquoted path with blanks, then arguments", "/opt/My Tools/info --all x"s, false,
         Kind::Program, "/opt/My Tools/info"s, "/opt/My Tools/info"s, " --all x"s},
        {"first blank wins over a longer match", "/opt/a b c"s, false, Kind::Program, "/opt/a"s,
         "/opt/a"s, " b c"s},
        {"every blank is a cut, even the second of two", "/opt/two  blanks x"s, false,
         Kind::Program, "/opt/two  blanks"s, "/opt/two  blanks"s, " x"s},
        {"bare name: first directory on the path wins", "tool a b"s, false, Kind::Program, "tool"s,
         "/usr/local/bin/tool"s, " a b"s},
        {"bare name in a directory written with a slash", "hardinfo"s, false, Kind::Program,
         "hardinfo"s, "/usr/bin/hardinfo"s, none},
        {"leading blanks and a tab as separator", "  \ttool\t-x"s, false, Kind::Program, "tool"s,
         "/usr/local/bin/tool"s, "\t-x"s},
        {"relative name with a directory is a path", "relative/dir/prog 1"s, false, Kind::Program,
         "relative/dir/prog"s, "relative/dir/prog"s, " 1"s},
        {"a name with a directory is not searched", "./hardinfo"s, false, Kind::Program, none, none,
         none},
        {"unknown program", "nosuchprogram --help"s, false, Kind::Program, none, none, none},
        {"empty line", ""s, false, Kind::Program, none, none, none},
        {"all blanks", "  \t  "s, false, Kind::Program, none, none, none},
        {"Start opens links", "Start https://example.org/"s, false, Kind::LinkOpener, "Start"s,
         none, " https://example.org/"s},
        {"start, any case", "start mailto:a@b?subject=Hostlens 1.0.0"s, false, Kind::LinkOpener,
         "start"s, none, " mailto:a@b?subject=Hostlens 1.0.0"s},
        {"START, any case", "START x"s, false, Kind::LinkOpener, "START"s, none, " x"s},
        {"quoted Start", "\"Start\" x"s, false, Kind::LinkOpener, "Start"s, none, " x"s},
        {"Start alone", "Start"s, false, Kind::LinkOpener, "Start"s, none, none},
        {"a real Start on the path is run", "Start https://example.org/"s, true, Kind::Program,
         "Start"s, "/usr/bin/Start"s, " https://example.org/"s},
        {"file names keep their case: start is not Start", "start x"s, true, Kind::LinkOpener,
         "start"s, none, " x"s},
        {"Start with a directory is only a path", "/usr/local/bin/Start x"s, false, Kind::Program,
         none, none, none},
        {"Starter is not Start", "Starter x"s, false, Kind::Program, none, none, none},
        {"Start only as the first word", "tool Start"s, false, Kind::Program, "tool"s,
         "/usr/local/bin/tool"s, " Start"s},
        {"NUL inside the name", withNul("to", "ol"), false, Kind::Program, none, none, none},
    };
    for (const ResolveCase &c : cases) {
        SCOPED_TRACE(c.label);
        // A new set for each case keeps an added Start from changing the cases after it.
        FakeFiles files;
        if (c.realStartOnPath)
            files.executables.insert("/usr/bin/Start"s);
        const CommandResolution r = resolveCommandLine(c.line, files.lookup());
        // A failure must also carry a message, so callers have something to report.
        if (c.name.empty()) {
            EXPECT_FALSE(r.ok());
            EXPECT_FALSE(r.error.empty());
        } else {
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.command, (ResolvedCommand{c.kind, c.name, c.path, c.argumentText}));
        }
        // The file test would see only the part before a NUL and could accept a different program,
        // so these names must not reach it.
        for (const std::string &asked : files.asked)
            EXPECT_EQ(asked.find('\0'), std::string::npos);
    }
}

TEST(CommandLineResolve, TriesTheCandidatesInOrderAndStopsAtTheFirstFound)
{
    FakeFiles files;
    files.searchPath = {"/d1"s, "/d2"s};
    files.executables = {"/d2/x y"s};
    const CommandResolution r = resolveCommandLine("x y z"s, files.lookup());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.command.programPath, "/d2/x y"s);
    // Directories form the inner loop and candidates the outer one. The order is therefore "x" in
    // /d1 and /d2, then "x y" in /d1 and /d2, where it is found; the full line is left untried.
    EXPECT_EQ(files.asked, (Strings{"/d1/x"s, "/d2/x"s, "/d1/x y"s, "/d2/x y"s}));
}

TEST(CommandLineResolve, NoFileTestMeansNothingIsFound)
{
    // With no file test supplied, calling it is not possible; the result must be an ordinary
    // failure.
    EXPECT_FALSE(resolveCommandLine("tool"s, ProgramLookup{{"/usr/bin"s}, {}}).ok());
}

TEST(CommandLineSplit, FollowsTheWindowsRules)
{
    const struct {
        std::string text;
        // Blank text gives no arguments, but a pair of quotes gives an empty one. Four quotes in a
        // row open a group, produce one literal quote from the middle pair and close again. A
        // group that is not closed runs to the end of the line.
        Strings arguments;
    } cases[] = {
        {""s, {}},
        {" \t "s, {}},
        {"\"a b c\" d e"s, {"a b c"s, "d"s, "e"s}},
        {R"("ab\"c" "\\" d)"s, {"ab\"c"s, "\\"s, "d"s}},
        {R"(a\\\b d"e f"g h)"s, {R"(a\\\b)"s, "de fg"s, "h"s}},
        {R"(a\\\"b c d)"s, {R"(a\"b)"s, "c"s, "d"s}},
        {R"(a\\\\"b c" d e)"s, {R"(a\\b c)"s, "d"s, "e"s}},
        {R"(a"b"" c d)"s, {R"(ab" c d)"s}},
        {R"("")"s, {""s}},
        {R"(a "" b)"s, {"a"s, ""s, "b"s}},
        {R"("""")"s, {"\""s}},
        {R"("unclosed quote x)"s, {"unclosed quote x"s}},
        {R"(\\server\share\ x\)"s, {R"(\\server\share\)"s, R"(x\)"s}},
        {R"("a\\")"s, {R"(a\)"s}},
        {R"(\")"s, {"\""s}},
        {"a\tb\nc"s, {"a"s, "b\nc"s}},
        {"  lead and trail  "s, {"lead"s, "and"s, "trail"s}},
        {"a;b | c && $(d e) `f` > g"s,
         {"a;b"s, "|"s, "c"s, "&&"s, "$(d"s, "e)"s, "`f`"s, ">"s, "g"s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitArguments(c.text), c.arguments);
    }
}

TEST(CommandLineSplit, QuotingRoundTrips)
{
    // Includes texts that end in backslashes or mix them with quotes, where one backslash too few
    // or too many changes the meaning.
    const Strings awkward{""s,     "plain"s, "two words"s, "tab\there"s,  "\""s,       "\\"s,
                          "\\\\"s, "end\\"s, "a\\\"b"s,    "\"quoted\""s, "\\\\\"\\"s, "x\\ y"s};
    for (const std::string &argument : awkward) {
        SCOPED_TRACE(argument);
        // Expects exactly one argument back, so an empty text has to be written as a visible pair
        // of quotes.
        EXPECT_EQ(splitArguments(quoteArgument(argument)), Strings{argument});
    }
    // Tests the borders between arguments: a badly quoted one could swallow the separator and
    // merge with its neighbour.
    EXPECT_EQ(splitArguments(joinArguments(awkward)), awkward);
    // Quotes are added only where needed, and a backslash alone is no reason for them.
    EXPECT_EQ(quoteArgument("plain\\path"s), "plain\\path"s);
}

TEST(CommandLineResolve, SearchesOnlyAbsoluteDirectoriesAndTakesPathsAsBytes)
{
    // A relative entry names a place below the working directory: a planted ./Start or
    // ./xdg-open there must never run, so such entries are passed over like empty ones.
    FakeFiles files;
    // Only the last entry starts with a slash; the others are empty or relative and must not be
    // searched.
    files.searchPath = {""s, "."s, "bin"s, "./bin"s, "/usr/bin"s};
    // Each skipped directory holds a Start, so using any one of them would change the plan.
    files.executables = {"Start"s,      "./Start"s,      "bin/Start"s,        "./bin/Start"s,
                         "./xdg-open"s, "bin/xdg-open"s, "/usr/bin/xdg-open"s};
    const LaunchPlanResult r = planLaunch("Start https://h/"s, files.lookup());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.plan, (LaunchPlan{"/usr/bin/xdg-open"s, {"xdg-open"s, "https://h/"s}}));
    // Two questions in total: Start in the one absolute directory, which misses, then the opener
    // in the same place. No relative path was even tested.
    EXPECT_EQ(files.asked, (Strings{"/usr/bin/Start"s, "/usr/bin/xdg-open"s}));

    // A directory whose name is not UTF-8 is searched like any other, byte for byte.
    files.searchPath = {"/opt/\xff\xfe/bin"s};
    // The bytes 0xff, 0xfe and a lone 0xe9 do not form valid UTF-8, so a conversion to text and
    // back could alter them.
    files.executables = {"/opt/\xff\xfe/bin/hardinfo"s, "/opt/caf\xe9 x/info"s};
    const CommandResolution bare = resolveCommandLine("hardinfo -r"s, files.lookup());
    ASSERT_TRUE(bare.ok()) << bare.error;
    EXPECT_EQ(bare.command.programPath, "/opt/\xff\xfe/bin/hardinfo"s);
    // The first cut gives "/opt/caf\xe9", which is not there; the next gives the full name and
    // leaves one argument of a single byte.
    const LaunchPlanResult full = planLaunch("/opt/caf\xe9 x/info \xe9"s, files.lookup());
    ASSERT_TRUE(full.ok()) << full.error;
    EXPECT_EQ(full.plan, (LaunchPlan{"/opt/caf\xe9 x/info"s, {"/opt/caf\xe9 x/info"s, "\xe9"s}}));
}

TEST(CommandLinePlan, BuildsWhatIsExecuted)
{
    // The two kinds of line are treated differently: text after a program is split and loses its
    // grouping quotes, while text after Start loses only the blanks around it.
    const struct {
        const char *label;
        std::string line;
        std::string path;
        Strings arguments;
    } cases[] = {
        {"program and split arguments",
         "tool \"x y\" z"s,
         "/usr/local/bin/tool"s,
         {"tool"s, "x y"s, "z"s}},
        {"argument 0 is the name as written",
         "\"/opt/My Tools/info\""s,
         "/opt/My Tools/info"s,
         {"/opt/My Tools/info"s}},
        {"link opener gets the link as one argument",
         "Start  https://h/p?a=1&b=2 \t"s,
         "/usr/bin/xdg-open"s,
         {"xdg-open"s, "https://h/p?a=1&b=2"s}},
        {"a mail link keeps its blanks and quotes",
         "start mailto:a@b?subject=Hostlens 1.0.0 \"x\""s,
         "/usr/bin/xdg-open"s,
         {"xdg-open"s, "mailto:a@b?subject=Hostlens 1.0.0 \"x\""s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FakeFiles files;
        const LaunchPlanResult r = planLaunch(c.line, files.lookup());
        ASSERT_TRUE(r.ok()) << r.error;
        // The name from the line becomes argument 0 even when the path was found by searching, so
        // "tool" is not replaced by its full path.
        EXPECT_EQ(r.plan, (LaunchPlan{c.path, c.arguments}));
    }
}

TEST(CommandLinePlan, RefusesWhatCannotBeStarted)
{
    FakeFiles files;
    // Here the program can be found, which leaves the NUL in the argument as the reason to refuse.
    const std::string nulArgument = "tool "s + withNul("a", "b");
    const std::string nulLink = "Start "s + withNul("https://h/", "x");
    // Covers three stages: nothing to run, a program that is not found, and a Start whose link is
    // empty once trimmed.
    for (const std::string &line :
         {""s, "   "s, "nosuch x"s, "Start"s, "Start  \t"s, nulArgument, nulLink}) {
        SCOPED_TRACE(line);
        const LaunchPlanResult r = planLaunch(line, files.lookup());
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error.empty());
    }
    // With the opener gone, the message has to name it, since the line itself does not mention it.
    files.executables.erase("/usr/bin/xdg-open"s);
    const LaunchPlanResult noOpener = planLaunch("Start https://h/"s, files.lookup());
    EXPECT_FALSE(noOpener.ok());
    EXPECT_NE(noOpener.error.find("xdg-open"), std::string::npos);
}

// Random and adversarial lines: nothing crashes, the work stays bounded, and the invariants hold.
namespace
{

void checkLine(const std::string &line)
{
    const Strings arguments = splitArguments(line);
    // Compares arguments and not text: a line such as a"b c" may be quoted differently when
    // joined, but must split the same way again.
    ASSERT_EQ(splitArguments(joinArguments(arguments)), arguments);

    FakeFiles files;
    // A file with a quote in its name, reachable by a line where the quote is not the first
    // character.
    files.executables.insert("/opt/\"q"s);
    const CommandResolution r = resolveCommandLine(line, files.lookup());
    // One look-up per candidate and directory at most, and never a candidate past the limit.
    ASSERT_LE(files.asked.size(), (MaxProgramPathBytes + 2) * files.searchPath.size());
    for (const std::string &asked : files.asked) {
        ASSERT_LE(asked.size(), MaxProgramPathBytes);
        ASSERT_EQ(asked.find('\0'), std::string::npos);
    }
    // The name must occur in the line and the rest must be its end, which shows that no byte was
    // changed or dropped on the way.
    if (r.ok()) {
        ASSERT_FALSE(r.command.programName.empty());
        ASSERT_TRUE(line.ends_with(r.command.argumentText));
        ASSERT_NE(line.find(r.command.programName), std::string::npos);
    } else {
        ASSERT_FALSE(r.error.empty());
        // The message must stay short however long the line is.
        ASSERT_LE(r.error.size(), 400u);
    }
    // Uses the same FakeFiles and so extends its log, which is why the look-up limits are checked
    // first.
    const LaunchPlanResult plan = planLaunch(line, files.lookup());
    if (plan.ok()) {
        ASSERT_FALSE(plan.plan.arguments.empty());
        // The arguments end up as C strings, where a NUL would cut off the remainder unnoticed.
        for (const std::string &argument : plan.plan.arguments)
            ASSERT_EQ(argument.find('\0'), std::string::npos);
    }
}

std::string repeated(const std::string &piece, std::size_t chars)
{
    std::string text;
    // Stops at the first length that reaches `chars`, so a three-byte piece can overshoot by up to
    // two bytes. The piece must not be empty, or the loop would not end.
    while (text.size() < chars)
        text += piece;
    return text;
}

} // namespace

TEST(CommandLineGenerated, RandomAndAdversarialLines)
{
    constexpr std::size_t Big = 64 * 1024;
    const std::string nul(1, '\0');
    // Long runs of one pattern: quotes toggle a group thousands of times, backslashes build one
    // huge run, blanks offer a cut at nearly each position, and NULs must be refused early. The
    // line of tabs before "tool" checks that leading blanks do not count toward the name's length.
    Strings lines{
        repeated("\""s, Big),
        repeated("\\"s, Big),
        repeated(" "s, Big),
        repeated("\\\""s, Big),
        repeated("\" "s, Big),
        repeated("a "s, Big),
        repeated("tool "s, Big),
        "Start"s + repeated(" "s, Big),
        "Start "s + repeated("\\\\\"x "s, Big),
        "/opt/"s + repeated("\\ "s, Big),
        "\""s + repeated("a"s, Big) + "\" x"s,
        repeated("a"s, Big),
        repeated(nul, Big),
        "tool "s + repeated("\"\"\""s, Big),
        "tool "s + repeated(nul + "\" "s, Big),
        repeated("\t"s, Big) + "tool"s,
    };

    // A constant seed makes a failing line come back on the next run with the same library.
    std::mt19937 random(20240611);
    // Bytes are drawn one at a time, so the two halves of a UTF-8 character often get separated,
    // and 0xff does not occur in UTF-8 at all. Blanks, quotes and backslashes are repeated to
    // raise their share.
    const std::string alphabet =
        "  \t\t\"\"\"\\\\\\\\aStr/o;|&$()`>\n\xc3\xa9"s + nul + "\xff\xed\xa0\x80"s;
    // The upper bound is inclusive, so the last valid index is the size minus one.
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    std::uniform_int_distribution<int> length(0, 200);
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        const int n = length(random);
        for (int k = 0; k < n; ++k)
            line += alphabet[pick(random)];
        lines.push_back(line);
    }

    for (const std::string &line : lines) {
        // Only the first 40 bytes label a failure, as some lines are 64K long.
        SCOPED_TRACE(line.substr(0, 40));
        checkLine(line);
        // ASSERT inside checkLine returns from that function only; without this test the loop
        // would go on and repeat the failure for later lines.
        if (HasFatalFailure())
            return;
    }

    // Any argument list survives quoting, joining and splitting.
    for (int i = 0; i < 500; ++i) {
        Strings list;
        // At most five arguments, and sometimes none, in which case the joined text must split
        // into an empty list.
        const int count = length(random) % 6;
        for (int a = 0; a < count; ++a) {
            std::string argument;
            // Lengths run from 0 to 11, so empty arguments turn up among the others.
            const int n = length(random) % 12;
            for (int k = 0; k < n; ++k)
                argument += alphabet[pick(random)];
            list.push_back(argument);
        }
        ASSERT_EQ(splitArguments(joinArguments(list)), list);
    }
}
