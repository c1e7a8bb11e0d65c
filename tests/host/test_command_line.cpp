/*
 * Checks the QString form of the command line rules: splitting and quoting arguments, splitting a
 * search path, finding the program a line names, and building the launch plan. No program is
 * started and no disk is read, since FakeFiles answers the file test from a set and records each
 * path asked about. Tables cover the known cases for resolveCommandLine and planLaunch. The
 * generated lines at the end go through checkLine, which tests properties that must hold for any
 * input instead of fixed answers.
 */
#include "command_line.h"

#include "qstring_printer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

using Kind = ResolvedCommand::Kind;

namespace
{

// A file system of a few executable files, recording every path the resolver asks about.
struct FakeFiles {
    // The trailing slash on the second directory is deliberate: joining must give "/usr/bin/tool"
    // and not a doubled slash, or the set below would not match.
    QStringList searchPath{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin/")};
    // "/opt/a" and "/opt/a b" both exist so that a test can tell which cut wins, and "tool" is in
    // both directories to show their order.
    QSet<QString> executables{
        QStringLiteral("/usr/local/bin/tool"),
        QStringLiteral("/usr/bin/tool"),
        QStringLiteral("/usr/bin/hardinfo"),
        QStringLiteral("/usr/bin/xdg-open"),
        QStringLiteral("/opt/My Tools/info"),
        QStringLiteral("/opt/a"),
        QStringLiteral("/opt/a b"),
        QStringLiteral("/opt/two  blanks"),
        QStringLiteral("relative/dir/prog"),
    };
    // Holds misses as well as hits, in order, and keeps growing over all look-ups made with the
    // same object.
    QStringList asked;

    ProgramLookup lookup()
    {
        // The callback points back to this object, which must outlive the returned look-up. Later
        // changes to executables are seen through it; searchPath is handed over at this call, so
        // set it first.
        return {searchPath, [this](const QString &path) {
                    asked.append(path);
                    return executables.contains(path);
                }};
    }
};

QString withNul(const char16_t *before, const char16_t *after)
{
    // fromUtf16 without a length stops at the first NUL, so the NUL has to be put between two
    // separately converted halves.
    return QString::fromUtf16(before) + QChar(u'\0') + QString::fromUtf16(after);
}

} // namespace

struct ResolveCase {
    const char *label;
    QString line;
    // Adds /usr/bin/Start to the fake files for this case.
    bool realStartOnPath;
    // Expected: an empty name means the line must fail.
    Kind kind;
    // The name as written, without its quotes. When it is empty the other expected fields are not
    // compared.
    QString name;
    // Empty for a link opener, as resolving leaves the search for xdg-open to planLaunch.
    QString path;
    // Keeps the separator that ended the name, so "tool a b" leaves " a b".
    QString argumentText;
};

TEST(CommandLineResolve, FindsTheProgramAsProcessCreationDoes)
{
    const QString none;
    // An unquoted line is cut at one blank after another: "/opt/My Tools/info --all x" tries
    // "/opt/My", then finds "/opt/My Tools/info" and leaves " --all x". A quoted name ends at the
    // closing quote and is the only candidate. Start, in any letter case, means a link only when
    // no program of that exact spelling is found.
    const ResolveCase cases[] = {
        {"quoted path with blanks", u"\"/opt/My Tools/info\" -v"_qs, false, Kind::Program,
         u"/opt/My Tools/info"_qs, u"/opt/My Tools/info"_qs, u" -v"_qs},
        {"quoted, text right after the quote", u"\"/opt/a\"b c"_qs, false, Kind::Program,
         u"/opt/a"_qs, u"/opt/a"_qs, u"b c"_qs},
        {"quote never closed", u"\"/opt/My Tools/info"_qs, false, Kind::Program,
         u"/opt/My Tools/info"_qs, u"/opt/My Tools/info"_qs, none},
        {"quoted start gets no second try", u"\"/opt/My\" Tools/info"_qs, false, Kind::Program,
         none, none, none},
        {"empty quotes", u"\"\" tool"_qs, false, Kind::Program, none, none, none},
        {"unquoted path that exists only as the whole text", u"/opt/My Tools/info"_qs, false,
         Kind::Program, u"/opt/My Tools/info"_qs, u"/opt/My Tools/info"_qs, none},
        {"unquoted path with blanks, then arguments", u"/opt/My Tools/info --all x"_qs, false,
         Kind::Program, u"/opt/My Tools/info"_qs, u"/opt/My Tools/info"_qs, u" --all x"_qs},
        {"first blank wins over a longer match", u"/opt/a b c"_qs, false, Kind::Program,
         u"/opt/a"_qs, u"/opt/a"_qs, u" b c"_qs},
        {"every blank is a cut, even the second of two", u"/opt/two  blanks x"_qs, false,
         Kind::Program, u"/opt/two  blanks"_qs, u"/opt/two  blanks"_qs, u" x"_qs},
        {"bare name: first directory on the path wins", u"tool a b"_qs, false, Kind::Program,
         u"tool"_qs, u"/usr/local/bin/tool"_qs, u" a b"_qs},
        {"bare name in a directory written with a slash", u"hardinfo"_qs, false, Kind::Program,
         u"hardinfo"_qs, u"/usr/bin/hardinfo"_qs, none},
        {"leading blanks and a tab as separator", u"  \ttool\t-x"_qs, false, Kind::Program,
         u"tool"_qs, u"/usr/local/bin/tool"_qs, u"\t-x"_qs},
        {"relative name with a directory is a path", u"relative/dir/prog 1"_qs, false,
         Kind::Program, u"relative/dir/prog"_qs, u"relative/dir/prog"_qs, u" 1"_qs},
        {"a name with a directory is not searched", u"./hardinfo"_qs, false, Kind::Program, none,
         none, none},
        {"unknown program", u"nosuchprogram --help"_qs, false, Kind::Program, none, none, none},
        {"empty line", u""_qs, false, Kind::Program, none, none, none},
        {"all blanks", u"  \t  "_qs, false, Kind::Program, none, none, none},
        {"Start opens links", u"Start https://example.org/"_qs, false, Kind::LinkOpener,
         u"Start"_qs, none, u" https://example.org/"_qs},
        {"start, any case", u"start mailto:a@b?subject=Hostlens 1.0.0"_qs, false, Kind::LinkOpener,
         u"start"_qs, none, u" mailto:a@b?subject=Hostlens 1.0.0"_qs},
        {"START, any case", u"START x"_qs, false, Kind::LinkOpener, u"START"_qs, none, u" x"_qs},
        {"quoted Start", u"\"Start\" x"_qs, false, Kind::LinkOpener, u"Start"_qs, none, u" x"_qs},
        {"Start alone", u"Start"_qs, false, Kind::LinkOpener, u"Start"_qs, none, none},
        {"a real Start on the path is run", u"Start https://example.org/"_qs, true, Kind::Program,
         u"Start"_qs, u"/usr/bin/Start"_qs, u" https://example.org/"_qs},
        {"file names keep their case: start is not Start", u"start x"_qs, true, Kind::LinkOpener,
         u"start"_qs, none, u" x"_qs},
        {"Start with a directory is only a path", u"/usr/local/bin/Start x"_qs, false,
         Kind::Program, none, none, none},
        {"Starter is not Start", u"Starter x"_qs, false, Kind::Program, none, none, none},
        {"Start only as the first word", u"tool Start"_qs, false, Kind::Program, u"tool"_qs,
         u"/usr/local/bin/tool"_qs, u" Start"_qs},
        {"NUL inside the name", withNul(u"to", u"ol"), false, Kind::Program, none, none, none},
    };
    for (const ResolveCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Fresh for each case, so neither the added Start nor the recorded paths carry over to the
        // next one.
        FakeFiles files;
        if (c.realStartOnPath)
            files.executables.insert(u"/usr/bin/Start"_qs);
        const CommandResolution r = resolveCommandLine(c.line, files.lookup());
        if (c.name.isEmpty()) {
            EXPECT_FALSE(r.ok());
            EXPECT_FALSE(r.error.isEmpty());
        } else {
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            EXPECT_EQ(r.command, (ResolvedCommand{c.kind, c.name, c.path, c.argumentText}));
        }
        // System calls end a path at its first NUL, so "to", NUL, "ol" would be tested as "to".
        // Such a name must be refused before any file test.
        for (const QString &asked : files.asked)
            EXPECT_FALSE(asked.contains(QChar(u'\0')));
    }
}

TEST(CommandLineResolve, TriesTheCandidatesInOrderAndStopsAtTheFirstFound)
{
    FakeFiles files;
    files.searchPath = {u"/d1"_qs, u"/d2"_qs};
    files.executables = {u"/d2/x y"_qs};
    const CommandResolution r = resolveCommandLine(u"x y z"_qs, files.lookup());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.command.programPath, u"/d2/x y"_qs);
    // One candidate is tried in all directories before the next, longer one: "x" in both, then "x
    // y" in both. The hit in /d2 ends the search, so "x y z" is not asked about.
    EXPECT_EQ(files.asked, (QStringList{u"/d1/x"_qs, u"/d2/x"_qs, u"/d1/x y"_qs, u"/d2/x y"_qs}));
}

TEST(CommandLineResolve, NoFileTestMeansNothingIsFound)
{
    // The file test is left empty here, so there is nothing to call, and the resolver must fail in
    // the normal way.
    EXPECT_FALSE(resolveCommandLine(u"tool"_qs, ProgramLookup{{u"/usr/bin"_qs}, {}}).ok());
}

TEST(CommandLineSplit, FollowsTheWindowsRules)
{
    // Backslashes count only in front of a double quote. An even run is halved and the quote opens
    // or closes a group; an odd run is halved and the quote becomes text. So three backslashes and
    // a quote give one backslash and a literal quote, while four give two backslashes and start a
    // group.
    const struct {
        QString text;
        // Inside a group a doubled quote gives one literal quote and the group goes on, which is
        // why a"b"" c d stays a single argument. An empty pair on its own still counts as an
        // argument. A newline does not separate, unlike a blank or a tab.
        QStringList arguments;
    } cases[] = {
        {u""_qs, {}},
        {u" \t "_qs, {}},
        {u"\"a b c\" d e"_qs, {u"a b c"_qs, u"d"_qs, u"e"_qs}},
        {uR"("ab\"c" "\\" d)"_qs, {u"ab\"c"_qs, u"\\"_qs, u"d"_qs}},
        {uR"(a\\\b d"e f"g h)"_qs, {uR"(a\\\b)"_qs, u"de fg"_qs, u"h"_qs}},
        {uR"(a\\\"b c d)"_qs, {uR"(a\"b)"_qs, u"c"_qs, u"d"_qs}},
        {uR"(a\\\\"b c" d e)"_qs, {uR"(a\\b c)"_qs, u"d"_qs, u"e"_qs}},
        {uR"(a"b"" c d)"_qs, {uR"(ab" c d)"_qs}},
        {uR"("")"_qs, {u""_qs}},
        {uR"(a "" b)"_qs, {u"a"_qs, u""_qs, u"b"_qs}},
        {uR"("""")"_qs, {u"\""_qs}},
        {uR"("unclosed quote x)"_qs, {u"unclosed quote x"_qs}},
        {uR"(\\server\share\ x\)"_qs, {uR"(\\server\share\)"_qs, uR"(x\)"_qs}},
        {uR"("a\\")"_qs, {uR"(a\)"_qs}},
        {uR"(\")"_qs, {u"\""_qs}},
        {u"a\tb\nc"_qs, {u"a"_qs, u"b\nc"_qs}},
        {u"  lead and trail  "_qs, {u"lead"_qs, u"and"_qs, u"trail"_qs}},
        {u"a;b | c && $(d e) `f` > g"_qs,
         {u"a;b"_qs, u"|"_qs, u"c"_qs, u"&&"_qs, u"$(d"_qs, u"e)"_qs, u"`f`"_qs, u">"_qs, u"g"_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(splitArguments(c.text), c.arguments);
    }
}

TEST(CommandLineSplit, QuotingRoundTrips)
{
    // Covers what makes quoting hard: an empty text, blanks, quotes, and backslashes at the end or
    // directly before a quote.
    const QStringList awkward{u""_qs,       u"plain"_qs,      u"two words"_qs, u"tab\there"_qs,
                              u"\""_qs,     u"\\"_qs,         u"\\\\"_qs,      u"end\\"_qs,
                              u"a\\\"b"_qs, u"\"quoted\""_qs, u"\\\\\"\\"_qs,  u"x\\ y"_qs};
    for (const QString &argument : awkward) {
        SCOPED_TRACE(argument.toStdString());
        // The empty argument must come back as a list of one empty entry, not as an empty list.
        EXPECT_EQ(splitArguments(quoteArgument(argument)), QStringList{argument});
    }
    // Joining can fail where single quoting does not: a final backslash, as in "end\", must not
    // change how the next argument is read.
    EXPECT_EQ(splitArguments(joinArguments(awkward)), awkward);
    // Neither blank nor quote occurs here, so the text is left as it is.
    EXPECT_EQ(quoteArgument(u"plain\\path"_qs), u"plain\\path"_qs);
}

TEST(CommandLineSearchPath, DropsEmptyEntries)
{
    // An empty PATH entry traditionally stands for the working directory; dropping it keeps that
    // directory out of the search.
    EXPECT_EQ(splitSearchPath(u"/usr/bin::/bin:"_qs), (QStringList{u"/usr/bin"_qs, u"/bin"_qs}));
    EXPECT_TRUE(splitSearchPath(u""_qs).isEmpty());
}

TEST(CommandLinePlan, BuildsWhatIsExecuted)
{
    // A program gets its argument text split, but a link is only trimmed at both ends and passed
    // on whole, so its inner blanks and quotes survive.
    const struct {
        const char *label;
        QString line;
        QString path;
        QStringList arguments;
    } cases[] = {
        {"program and split arguments",
         u"tool \"x y\" z"_qs,
         u"/usr/local/bin/tool"_qs,
         {u"tool"_qs, u"x y"_qs, u"z"_qs}},
        {"argument 0 is the name as written",
         u"\"/opt/My Tools/info\""_qs,
         u"/opt/My Tools/info"_qs,
         {u"/opt/My Tools/info"_qs}},
        {"link opener gets the link as one argument",
         u"Start  https://h/p?a=1&b=2 \t"_qs,
         u"/usr/bin/xdg-open"_qs,
         {u"xdg-open"_qs, u"https://h/p?a=1&b=2"_qs}},
        {"a mail link keeps its blanks and quotes",
         u"start mailto:a@b?subject=Hostlens 1.0.0 \"x\""_qs,
         u"/usr/bin/xdg-open"_qs,
         {u"xdg-open"_qs, u"mailto:a@b?subject=Hostlens 1.0.0 \"x\""_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FakeFiles files;
        const LaunchPlanResult r = planLaunch(c.line, files.lookup());
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        // The path is the file that was found, while argument 0 is the name the line used, or
        // "xdg-open" for a link.
        EXPECT_EQ(r.plan, (LaunchPlan{c.path, c.arguments}));
    }
}

TEST(CommandLinePlan, RefusesWhatCannotBeStarted)
{
    FakeFiles files;
    // The tool itself exists, so the refusal must come from the NUL in its argument.
    const QString nulArgument = u"tool "_qs + withNul(u"a", u"b");
    const QString nulLink = u"Start "_qs + withNul(u"https://h/", u"x");
    // "Start" alone does resolve as a link opener; it is the plan that refuses it, because nothing
    // is left after trimming.
    for (const QString &line :
         {u""_qs, u"   "_qs, u"nosuch x"_qs, u"Start"_qs, u"Start  \t"_qs, nulArgument, nulLink}) {
        SCOPED_TRACE(line.toStdString());
        const LaunchPlanResult r = planLaunch(line, files.lookup());
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error.isEmpty());
    }
    // The set is changed before the next lookup() call, so Start is still recognised but its
    // opener can no longer be found.
    files.executables.remove(u"/usr/bin/xdg-open"_qs);
    const LaunchPlanResult noOpener = planLaunch(u"Start https://h/"_qs, files.lookup());
    EXPECT_FALSE(noOpener.ok());
    EXPECT_TRUE(noOpener.error.contains(u"xdg-open"_qs));
}

// Random and adversarial lines: nothing crashes, the work stays bounded, and the invariants hold.
namespace
{

void checkLine(const QString &line)
{
    const QStringList arguments = splitArguments(line);
    // The joined text may differ from the line, since quoting is normalised, but it must split
    // into the same arguments.
    ASSERT_EQ(splitArguments(joinArguments(arguments)), arguments);

    FakeFiles files;
    // Lets an unquoted candidate that contains a quote character succeed as well.
    files.executables.insert(u"/opt/\"q"_qs);
    const CommandResolution r = resolveCommandLine(line, files.lookup());
    // One look-up per candidate and directory at most, and never a candidate past the limit.
    ASSERT_LE(files.asked.size(), (MaxProgramPathChars + 2) * files.searchPath.size());
    for (const QString &asked : files.asked) {
        ASSERT_LE(asked.size(), MaxProgramPathChars);
        ASSERT_FALSE(asked.contains(QChar(u'\0')));
    }
    // Name and rest must be pieces of the original line, with the rest at its end: resolving cuts
    // the text and does not rewrite it.
    if (r.ok()) {
        ASSERT_FALSE(r.command.programName.isEmpty());
        ASSERT_TRUE(line.endsWith(r.command.argumentText));
        ASSERT_TRUE(line.contains(r.command.programName));
    } else {
        ASSERT_FALSE(r.error.isEmpty());
        // Keeps a line of 64K characters from being copied whole into the message.
        ASSERT_LE(r.error.size(), 400);
    }
    // Adds to the same record of asked paths, so the limits above have to be checked before this
    // call.
    const LaunchPlanResult plan = planLaunch(line, files.lookup());
    if (plan.ok()) {
        ASSERT_FALSE(plan.plan.arguments.isEmpty());
        // A started program receives NUL-ended strings, so a NUL would silently cut the argument
        // short.
        for (const QString &argument : plan.plan.arguments)
            ASSERT_FALSE(argument.contains(QChar(u'\0')));
    }
}

QString repeated(const QString &piece, qsizetype chars)
{
    QString text;
    // Whole pieces are added, so the result can run past `chars`: "tool " repeated to 65536 gives
    // 65540. An empty piece would loop forever.
    while (text.size() < chars)
        text += piece;
    return text;
}

} // namespace

TEST(CommandLineGenerated, RandomAndAdversarialLines)
{
    constexpr qsizetype Big = 64 * 1024;
    const QString nul(1, QChar(u'\0'));
    // Each line stresses one cost or state. "a " repeated has 32768 blanks and so as many possible
    // cuts; copying every prefix would move about a billion characters, which the length limit on
    // candidates prevents.
    QStringList lines{
        repeated(u"\""_qs, Big),
        repeated(u"\\"_qs, Big),
        repeated(u" "_qs, Big),
        repeated(u"\\\""_qs, Big),
        repeated(u"\" "_qs, Big),
        repeated(u"a "_qs, Big),
        repeated(u"tool "_qs, Big),
        u"Start"_qs + repeated(u" "_qs, Big),
        u"Start "_qs + repeated(u"\\\\\"x "_qs, Big),
        u"/opt/"_qs + repeated(u"\\ "_qs, Big),
        u"\""_qs + repeated(u"a"_qs, Big) + u"\" x"_qs,
        repeated(u"a"_qs, Big),
        repeated(nul, Big),
        u"tool "_qs + repeated(u"\"\"\""_qs, Big),
        u"tool "_qs + repeated(nul + u"\" "_qs, Big),
        repeated(u"\t"_qs, Big) + u"tool"_qs,
    };

    // The fixed seed repeats the same lines on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20240611);
    // Blanks, tabs, quotes and backslashes are listed several times to be drawn more often, and
    // the letters can spell Start. The two surrogates are drawn separately, so unpaired ones
    // occur.
    const QString alphabet =
        u"  \t\t\"\"\"\\\\\\\\aStr/o;|&$()`>\n\u00e9"_qs + nul + QChar(0xd800) + QChar(0xdc00);
    // Both ends are included, hence the minus one.
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    std::uniform_int_distribution<int> length(0, 200);
    for (int i = 0; i < 3000; ++i) {
        QString line;
        const int n = length(random);
        for (int k = 0; k < n; ++k)
            line += alphabet[pick(random)];
        lines.append(line);
    }

    for (const QString &line : lines) {
        SCOPED_TRACE(line.left(40).toStdString());
        checkLine(line);
        // A failed ASSERT only leaves checkLine, so the loop has to stop by itself.
        if (HasFatalFailure())
            return;
    }

    // Any argument list survives quoting, joining and splitting.
    for (int i = 0; i < 500; ++i) {
        QStringList list;
        // Gives zero to five arguments of up to eleven characters, so empty lists and empty
        // arguments are covered too.
        const int count = length(random) % 6;
        for (int a = 0; a < count; ++a) {
            QString argument;
            const int n = length(random) % 12;
            for (int k = 0; k < n; ++k)
                argument += alphabet[pick(random)];
            list.append(argument);
        }
        ASSERT_EQ(splitArguments(joinArguments(list)), list);
    }
}
