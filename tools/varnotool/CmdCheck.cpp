// varnotool check FILE...: loads each file; prints its name and "OK" or the error message.

#include "record/Dataset.h"
#include "record/VarnoError.h"
#include "tools/varnotool/Command.h"

namespace {

int run(const QStringList& args);
const Command command{"check", "FILE...", run};
const Command::Registration registration(command);

int run(const QStringList& args) {
    if (args.isEmpty())
        return usageError(command);
    int status = 0;
    Dataset scratch; // one for every file: the form's columns are described once
    for (const QString& file : args) {
        QString result = QStringLiteral("OK");
        try {
            scratch.loadFromFile(file);
        } catch (const VarnoError& e) {
            result = e.message();
            status = 1;
        }
        writeOut((file + QStringLiteral(": ") + result + u'\n').toLocal8Bit());
    }
    return status;
}

} // namespace
