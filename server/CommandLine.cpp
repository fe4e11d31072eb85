#include "CommandLine.h"

CommandLine CommandLine::Parse(const QStringList &arguments)
{
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--help" || argument == u"-h") {
            line.Help = true;
            continue;
        }
        if (!argument.startsWith(u"--") || argument.size() == 2) {
            line.Words << argument;
            continue;
        }
        QString name = argument.mid(2);
        QString value;
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments.at(++i);
        } else {
            line.Error = QStringLiteral("--%1 needs a value").arg(name);
            return line;
        }
        line.Options.insert(name, value);
    }
    return line;
}

QString CommandLine::CheckOptions(const QStringList &allowed) const
{
    for (auto it = Options.cbegin(); it != Options.cend(); ++it)
        if (!allowed.contains(it.key()))
            return QStringLiteral("unknown option --%1").arg(it.key());
    return {};
}
