/*
 * Turns the process arguments into a CommandLine value and acts on it before any window exists.
 * parseCommandLine gives a QCommandLineParser the program's own options, its two positional
 * arguments and, hidden from help, the options Qt takes, so those pass parsing. It then settles on
 * one action (run, help, version or error) and, for a run, fills in the host, port, record files
 * and TLS files. answerCommandLine converts argv to strings, calls the parser, and either hands a
 * run back to its caller or prints help, version or the error and returns the exit code.
 */
#include "app/commandline.h"

#include "core/codepage.h"
#include "core/oneline.h"
#include "core/system.h"
#include "terminal/strtoint.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>


namespace {

// The options Qt 6 documents for every application (QGuiApplication, QApplication and the
// platform plugins'); they come with one dash or two.
struct QtOption {
    const char *name;
    // When true, the option is registered with a value name, so the parser consumes the argument
    // after it (as in -style fusion) instead of taking that argument as the host.
    bool takesValue;
};
// Registered below only so that parse() does not reject them; the application object reads them
// again from the same argv.
constexpr QtOption kQtOptions[] = {
    {"style", true},         {"stylesheet", true},      {"widgetcount", false},   {"reverse", false},
    {"qmljsdebugger", true}, {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},          {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},  {"session", true},         {"display", true},        {"geometry", true},
    {"dialogs", true},       {"fontengine", true},
};

} // namespace

CommandLine parseCommandLine(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Talk to a TCP server by hand: connect to a host and port, send "
                                                    "text with #nnn byte escapes and macros, watch what comes back "
                                                    "as text and as decimal byte values."));
    // With this mode -platform is read as the long option platform rather than as the short
    // options p, l, a and so on, which is what lets the one-dash Qt options match the list.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption connect(QStringLiteral("connect"),
                                     QStringLiteral("Press \"Bağlan\" (connect) once the window is shown."));
    parser.addOption(connect);
    const QCommandLineOption capture(QStringLiteral("capture"),
                                     QStringLiteral("Record every connection of the run in <file>, a pcapng capture "
                                                    "that Wireshark and tshark open (made anew at start)."),
                                     QStringLiteral("file"));
    parser.addOption(capture);
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Record what is sent and received, and the status lines, in <file> as "
                                                "readable text: time, direction, count, hex and text (made anew at "
                                                "start). Example: miraven --capture plc.pcapng --log plc.log "
                                                "192.168.0.10 502 --connect"),
                                 QStringLiteral("file"));
    parser.addOption(log);
    // The three TLS options are added together below, and their files are checked only for a run.
    const QCommandLineOption tlsCa(QStringLiteral("tls-ca"),
                                   QStringLiteral("Trust the CA certificates in <file> (PEM) for tls:// hosts, beside "
                                                  "the system's."),
                                   QStringLiteral("file"));
    const QCommandLineOption tlsCert(QStringLiteral("tls-cert"),
                                     QStringLiteral("Show the client certificate in <file> (PEM, with any chain after "
                                                    "it) to tls:// hosts that ask for one; needs --tls-key."),
                                     QStringLiteral("file"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"),
                                    QStringLiteral("The client certificate's key, unencrypted PEM. Example: miraven "
                                                   "tls://broker.local 8883 --tls-ca ca.pem --connect"),
                                    QStringLiteral("file"));
    parser.addOption(tlsCa);
    parser.addOption(tlsCert);
    parser.addOption(tlsKey);
    parser.addPositionalArgument(QStringLiteral("host"),
                                 QStringLiteral("The host (a name, a dotted IPv4 address or an IPv6 address), as if "
                                                "typed into its box; tls://host connects over TLS."),
                                 QStringLiteral("host"));
    parser.addPositionalArgument(QStringLiteral("port"),
                                 QStringLiteral("The port, decimal or hexadecimal ($2704, x2704, 0x2704), as if "
                                                "typed into its box. Both are stored when a connect stores them. "
                                                "Example: miraven 192.168.0.10 502 --connect"),
                                 QStringLiteral("port"));
    for (const QtOption &o : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(o.name));
        if (o.takesValue)
            option.setValueName(QStringLiteral("value"));
        // Hidden so that help lists only the program's own options; each one still takes part in
        // parsing.
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    CommandLine result;
    // The program's name as it was started, without its folder (either separator) or ".exe".
    QString program = args.isEmpty() ? QStringLiteral("miraven") : args.first();
    // lastIndexOf gives -1 when neither separator occurs, so mid(0) keeps the whole name; for
    // C:\bin\tool.exe the backslash at 6 gives mid(7), "tool.exe", which the next step trims to
    // "tool".
    program = program.mid(qMax(program.lastIndexOf(u'/'), program.lastIndexOf(u'\\')) + 1);
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        program.chop(4);
    // A parse failure (an unknown option, a missing value) returns here, before help or version is
    // looked at, so a bad option beside --help is still reported as an error.
    if (!parser.parse(args)) {
        result.action = CommandLine::Error;
        result.text = oneLine(QStringLiteral("%1: %2 (try --help)").arg(program, parser.errorText()));
        return result;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.action = CommandLine::Help;
        // The first line names the program as it was started, whatever process asks.
        const QString text = parser.helpText();
        // indexOf finds the end of Qt's own first line, and mid keeps that newline and everything
        // after it, so only the usage line is replaced.
        result.text = QStringLiteral("Usage: %1 [options] [host [port]]").arg(program) + text.mid(text.indexOf(u'\n'));
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Version;
        // The version text carries its own newline because answerCommandLine prints it with fputs,
        // which adds none.
        result.text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion());
    } else {
        const QStringList positional = parser.positionalArguments();
        // Later steps compare action with Run to learn whether an earlier step failed, so in most
        // cases the first error found is the one reported.
        const auto error = [&](const QString &what) {
            result.action = CommandLine::Error;
            result.text = oneLine(QStringLiteral("%1: %2 (try --help)").arg(program, what));
        };
        // What a box can hold: code page text of one line.
        const auto boxText = [&](const QString &arg, const char *name) -> std::optional<QByteArray> {
            // A character the code page cannot hold comes back different after the round trip, so
            // comparing the result with the argument catches it.
            const QByteArray bytes = cp1254::fromUnicode(arg);
            if (cp1254::toUnicode(bytes) != arg || arg.contains(u'\n') || arg.contains(u'\r')) {
                error(QStringLiteral("the %1 '%2' holds characters its box cannot").arg(QLatin1String(name), arg));
                return std::nullopt;
            }
            return bytes;
        };
        // With three or more positionals, the third is named as the unexpected one.
        if (positional.size() > 2) {
            error(QStringLiteral("unexpected argument '%1'").arg(positional.at(2)));
        } else {
            if (positional.size() >= 1)
                result.host = boxText(positional.at(0), "host");
            // The port is read only while the action is still Run, so a host that failed is the
            // error reported and the port is left empty.
            if (positional.size() == 2 && result.action == CommandLine::Run) {
                result.port = boxText(positional.at(1), "port");
                // The help names decimal and the $, x and 0x hexadecimal forms; a text tryStrToInt
                // refuses is an error, even though its bytes are already stored in result.port.
                if (result.port && !tryStrToInt(*result.port))
                    error(QStringLiteral("'%1' is not a valid port").arg(positional.at(1)));
            }
            // These fields are filled even after an error; the caller then uses only the text.
            result.connect = parser.isSet(connect);
            result.capture = parser.value(capture);
            result.log = parser.value(log);
            if (result.action != CommandLine::Run)
                return result;
            // isSet together with an empty value means an explicit empty argument such as
            // --capture=""; an empty value without isSet just means the option was not given.
            if (parser.isSet(capture) && result.capture.isEmpty())
                error(QStringLiteral("--capture needs a file name"));
            else if (parser.isSet(log) && result.log.isEmpty())
                error(QStringLiteral("--log needs a file name"));
            else if (!result.capture.isEmpty() && !result.log.isEmpty() && os::sameFile(result.capture, result.log))
                error(QStringLiteral("--capture and --log name the same file"));
            if (result.action != CommandLine::Run)
                return result;
            // A given file is made absolute against the current folder and cleaned, so a relative
            // name keeps its meaning whatever folder is current later; an option that was not
            // given yields an empty string.
            const auto file = [&](const QCommandLineOption &o) {
                return parser.isSet(o) ? QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(o))) : QString();
            };
            result.tls = {file(tlsCa), file(tlsCert), file(tlsKey)};
            // The raw value is tested, because the absolute path made from an empty value above is
            // not empty.
            for (const QCommandLineOption *o : {&tlsCa, &tlsCert, &tlsKey}) {
                if (parser.isSet(*o) && parser.value(*o).isEmpty()) {
                    // names().first() is the long name without dashes, for example tls-cert.
                    error(QStringLiteral("--%1 needs a file name").arg(o->names().first()));
                    return result;
                }
            }
            // A client certificate and its key come as a pair; one without the other is refused
            // before any file is read.
            if (parser.isSet(tlsCert) != parser.isSet(tlsKey))
                error(parser.isSet(tlsCert) ? QStringLiteral("--tls-cert needs --tls-key")
                                            : QStringLiteral("--tls-key needs --tls-cert"));
            else if (const QString why = net::checkTlsOptions(result.tls); !why.isEmpty()) {
                // A file the user named: its name and the reason, no usage hint.
                result.action = CommandLine::Error;
                result.text = oneLine(QStringLiteral("%1: %2").arg(program, why));
            }
        }
    }
    return result;
}

// The arguments are decoded with QString::fromLocal8Bit, the system's local 8-bit encoding.
int answerCommandLine(int argc, char **argv, CommandLine *run)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine c = parseCommandLine(args);
    // os::attachParentConsole is called only when something is about to be printed; a run goes on
    // without it.
    if (c.action != CommandLine::Run)
        os::attachParentConsole();
    switch (c.action) {
    case CommandLine::Run:
        *run = c;
        return -1;
    case CommandLine::Help:
    case CommandLine::Version:
        std::fputs(c.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Error:
        // The error text has no newline of its own, so one is added here; 2 is the exit code for a
        // bad command line.
        std::fprintf(stderr, "%s\n", c.text.toLocal8Bit().constData());
        return 2;
    }
    // Not reached for any of the four actions, since each of them returns above.
    return -1;
}
