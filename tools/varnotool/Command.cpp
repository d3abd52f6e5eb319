/*
 * Keeps the subcommands that each command file adds through a static Registration object, finds
 * one by name for main, and gives every command the same output helpers. writeOut throws
 * VarnoError when the bytes cannot all be written or flushed, writeErr goes through the console's
 * own error writer, and usageError prints the command's usage line and returns exit status 2.
 */
#include "tools/varnotool/Command.h"

#include "record/VarnoError.h"
#include "tools/varnotool/Console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// A function-local static, so the list exists before the first Registration object, built during
// another file's static initialisation, appends to it.
QList<Command>& registry() {
    static QList<Command> list;
    return list;
}
} // namespace

const QList<Command>& Command::all() {
    return registry();
}

// The first command of that name wins.
const Command* Command::find(const QString& name) {
    for (const Command& c : registry())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

Command::Registration::Registration(const Command& command) {
    registry().append(command);
}

void writeOut(const QByteArray& bytes) {
    // Output sent to a full disk is a failure, not a success with a file cut short.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        throw VarnoError(QStringLiteral("Impossibile scrivere l'uscita: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

void writeErr(const QString& text) {
    ScriviErrore(text);
}

int usageError(const Command& command) {
    writeErr(QStringLiteral("usage: varnotool %1 %2")
                 .arg(QLatin1String(command.name), QLatin1String(command.usage)));
    return 2;
}
