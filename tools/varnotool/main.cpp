// varnotool: form files by hand. "varnotool COMMAND ARGS..."; see Command.h for subcommands.

#include "record/VarnoError.h"
#include "tools/varnotool/Command.h"
#include "tools/varnotool/Console.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <memory>

namespace {
QtMessageHandler g_previous = nullptr;

// Run without a desktop session (over ssh, from cron), the offscreen platform says that it makes
// a runtime folder of its own; that is no concern of the tool's user, and stays off standard error.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

int main(int argc, char** argv) {
    PreparaConsole();
    const Command* wanted = argc > 1 ? Command::find(QString::fromLocal8Bit(argv[1])) : nullptr;
    std::unique_ptr<QCoreApplication> application;
    if (wanted && wanted->gui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        g_previous = qInstallMessageHandler(quietHandler);
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    QStringList args = app.arguments().mid(1);
    const Command* command = args.isEmpty() ? nullptr : Command::find(args.first());
    if (!command) {
        QList<Command> list = Command::all();
        std::sort(list.begin(), list.end(),
                  [](const Command& a, const Command& b) { return qstrcmp(a.name, b.name) < 0; });
        QString text = QStringLiteral("usage:");
        for (const Command& c : list)
            text += QStringLiteral("\n  varnotool %1 %2").arg(QLatin1String(c.name), QLatin1String(c.usage));
        writeErr(text);
        return 2;
    }
    args.removeFirst();
    try {
        return MemoryAsError([&] { return command->run(args); });
    } catch (const VarnoError& e) {
        writeErr(e.message());
    }
    return 1;
}
