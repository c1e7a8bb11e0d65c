/*
 * Turns a command line held as a QString into a file to execute and its argument list, reaching
 * the file system only through the given look-up. planLaunch drives the work: resolveCommandLine
 * separates the program from the raw text after it, then splitArguments breaks that text up, or a
 * link goes whole to xdg-open. Failures travel back as error text beside an empty result.
 * quoteArgument and joinArguments go the other way and rely on the same quote and backslash rules
 * as splitArguments, so the two sides must change together.
 */
#include "command_line.h"

#include <optional>
#include <utility>

namespace
{

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The whole name must match: "START" does, "start.exe" does not.
bool isStartName(const QString &name)
{
    return name.compare(u"Start", Qt::CaseInsensitive) == 0;
}

// Long lines are cut in messages, so a 64 KiB line does not become a 64 KiB message.
QString shortened(const QString &text)
{
    constexpr qsizetype MaxShown = 200;
    if (text.size() <= MaxShown)
        return text;
    return text.left(MaxShown) + QStringLiteral("...");
}

// A name with a slash is tested as it stands and never searched for. Otherwise the first directory
// holding an executable match wins, so the order of searchPath decides between programs of the
// same name.
std::optional<QString> findProgram(const QString &name, const ProgramLookup &lookup)
{
    // A NUL would cut the name short on its way to the system, so the look-up would test a
    // different file than the one named.
    if (name.isEmpty() || name.size() > MaxProgramPathChars || name.contains(QChar(u'\0')))
        return std::nullopt;
    if (!lookup.isExecutableFile)
        return std::nullopt;
    if (name.contains(u'/'))
        return lookup.isExecutableFile(name) ? std::optional<QString>(name) : std::nullopt;
    for (const QString &dir : lookup.searchPath) {
        if (dir.isEmpty())
            continue;
        // A directory written with a closing slash gets no second one: "/bin/" and "/bin" both
        // give "/bin/ls" for "ls".
        const QString path = dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
        // The joined path can pass the limit although the name did not; a shorter directory later
        // in the list may still fit.
        if (path.size() > MaxProgramPathChars)
            continue;
        if (lookup.isExecutableFile(path))
            return path;
    }
    return std::nullopt;
}

CommandResolution found(ResolvedCommand::Kind kind, QString name, QString path, QString rest)
{
    return {{kind, std::move(name), std::move(path), std::move(rest)}, {}};
}

CommandResolution failed(QString error)
{
    return {{}, std::move(error)};
}

} // namespace

// For "/opt/my app x" the candidates are "/opt/my", "/opt/my app" and "/opt/my app x", and the
// first executable file wins. If that is the second, the argument text is " x", still with its
// leading blank.
CommandResolution resolveCommandLine(const QString &commandLine, const ProgramLookup &lookup)
{
    const qsizetype n = commandLine.size();
    qsizetype start = 0;
    while (start < n && isBlank(commandLine[start]))
        ++start;
    if (start == n)
        return failed(QStringLiteral("The command line is empty."));

    if (commandLine[start] == u'"') {
        // A quoted start names the program exactly; there is no second try.
        const qsizetype close = commandLine.indexOf(u'"', start + 1);
        // Without a closing quote the name runs to the end of the line and no argument text
        // remains.
        const qsizetype nameEnd = close < 0 ? n : close;
        QString name = commandLine.mid(start + 1, nameEnd - start - 1);
        QString rest = close < 0 ? QString() : commandLine.mid(close + 1);
        if (auto path = findProgram(name, lookup))
            return found(ResolvedCommand::Kind::Program, std::move(name), *path, std::move(rest));
        // Tested only after the look-up, so a real program called Start takes precedence over the
        // link opener.
        if (isStartName(name))
            return found(ResolvedCommand::Kind::LinkOpener, std::move(name), {}, std::move(rest));
        return failed(QStringLiteral("Cannot find the program \"%1\".").arg(shortened(name)));
    }

    // Unquoted: up to the first blank, then up to each further blank, then the whole text.
    bool first = true;
    for (qsizetype end = start;; ++end) {
        if (end < n && !isBlank(commandLine[end]))
            continue;
        // Candidates only grow from here, so once one is too long all later ones are too.
        if (end - start > MaxProgramPathChars)
            break;
        QString name = commandLine.mid(start, end - start);
        if (auto path = findProgram(name, lookup))
            return found(ResolvedCommand::Kind::Program, std::move(name), *path,
                         commandLine.mid(end));
        // Only the first word may be Start. A later candidate holds a blank and could not match
        // anyway.
        if (first && isStartName(name))
            return found(ResolvedCommand::Kind::LinkOpener, std::move(name), {},
                         commandLine.mid(end));
        first = false;
        if (end == n)
            break;
    }
    return failed(
        QStringLiteral("Cannot find the program named by \"%1\".").arg(shortened(commandLine)));
}

// One pass with two flags: inQuotes makes blanks ordinary text, and inArgument records that an
// argument has begun even if it has no characters yet. That is how a bare pair of quotes yields an
// empty argument, while a"b c"d yields the single argument ab cd.
QStringList splitArguments(const QString &argumentText)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    const qsizetype n = argumentText.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = argumentText[i];
        if (!inQuotes && isBlank(c)) {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        // Set before the character is examined, so an opening quote alone already starts an
        // argument.
        inArgument = true;
        if (c == u'\\') {
            // A run of backslashes can be judged only once the character after it is known, so the
            // whole run is measured first.
            qsizetype j = i;
            while (j < n && argumentText[j] == u'\\')
                ++j;
            const qsizetype count = j - i;
            if (j < n && argumentText[j] == u'"') {
                current.append(QString(count / 2, u'\\'));
                // Three backslashes and a quote give one backslash and a literal quote, which is
                // consumed here. With two, the quote stays unread so that the quote branch can
                // toggle grouping.
                if (count % 2 == 1) {
                    current.append(u'"');
                    i = j + 1;
                } else {
                    i = j; // the quote groups; handled next round
                }
            } else {
                current.append(QString(count, u'\\'));
                i = j;
            }
            continue;
        }
        if (c == u'"') {
            // The doubled quote counts as literal only inside a quoted part; outside, the first of
            // the pair opens a group and the second closes it.
            if (inQuotes && i + 1 < n && argumentText[i + 1] == u'"') {
                current.append(u'"');
                i += 2;
            } else {
                inQuotes = !inQuotes;
                ++i;
            }
            continue;
        }
        current.append(c);
        ++i;
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

// Backslashes alone need no quoting, because splitArguments takes them literally unless a quote
// follows. An empty argument must be quoted or it would vanish when split.
QString quoteArgument(const QString &argument)
{
    const bool plain = !argument.isEmpty() && !argument.contains(u' ') &&
                       !argument.contains(u'\t') && !argument.contains(u'"');
    if (plain)
        return argument;
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted.append(u'"');
    const qsizetype n = argument.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        while (j < n && argument[j] == u'\\')
            ++j;
        const qsizetype count = j - i;
        if (j == n) {
            // Doubled, so the closing quote stays a quote.
            quoted.append(QString(count * 2, u'\\'));
            break;
        }
        if (argument[j] == u'"') {
            // Doubling keeps the existing backslashes and the extra one escapes the quote: one
            // backslash before a quote becomes three, which splitArguments reads back as one
            // backslash and a literal quote.
            quoted.append(QString(count * 2 + 1, u'\\'));
            quoted.append(u'"');
        } else {
            quoted.append(QString(count, u'\\'));
            quoted.append(argument[j]);
        }
        i = j + 1;
    }
    quoted.append(u'"');
    return quoted;
}

QString joinArguments(const QStringList &arguments)
{
    QString joined;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            joined.append(u' ');
        joined.append(quoteArgument(arguments[i]));
    }
    return joined;
}

// Empty entries are dropped, so "/usr/bin::/bin" gives two directories and the gap does not stand
// for the current directory.
QStringList splitSearchPath(const QString &pathVariable)
{
    return pathVariable.split(u':', Qt::SkipEmptyParts);
}

LaunchPlanResult planLaunch(const QString &commandLine, const ProgramLookup &lookup)
{
    const CommandResolution resolution = resolveCommandLine(commandLine, lookup);
    if (!resolution.ok())
        return {{}, resolution.error};
    const ResolvedCommand &command = resolution.command;

    LaunchPlan plan;
    if (command.kind == ResolvedCommand::Kind::Program) {
        plan.executablePath = command.programPath;
        // Argument 0 is the name as the line wrote it, not the path where it was found.
        plan.arguments.append(command.programName);
        plan.arguments.append(splitArguments(command.argumentText));
    } else {
        qsizetype from = 0;
        qsizetype to = command.argumentText.size();
        while (from < to && isBlank(command.argumentText[from]))
            ++from;
        while (to > from && isBlank(command.argumentText[to - 1]))
            --to;
        // The link is not split, so its inner blanks and any quotes reach the opener unchanged.
        const QString link = command.argumentText.mid(from, to - from);
        if (link.isEmpty())
            return {{}, QStringLiteral("%1 was given no link to open.").arg(command.programName)};
        const auto opener = findProgram(QStringLiteral("xdg-open"), lookup);
        if (!opener)
            return {{}, QStringLiteral("Cannot find xdg-open, which opens links.")};
        plan.executablePath = *opener;
        plan.arguments = {QStringLiteral("xdg-open"), link};
    }

    // Checked last, on the finished list, so both routes are covered. The const view keeps the
    // loop from detaching the shared list.
    for (const QString &argument : std::as_const(plan.arguments)) {
        if (argument.contains(QChar(u'\0')))
            return {{},
                    QStringLiteral("The command line holds a NUL character, which cannot be "
                                   "passed to a program.")};
    }
    return {std::move(plan), {}};
}
