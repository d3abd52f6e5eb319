#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <new>
#include <utility>

// The one error type of the program: an Italian or engine message, with the engine's numeric
// code where there is one (0 otherwise). What escapes a menu command ends in a message box
// showing message().
class VarnoError : public std::exception {
public:
    explicit VarnoError(QString message, int code = 0);

    const QString& message() const noexcept { return m_message; }
    int code() const noexcept { return m_code; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    int m_code;
    QByteArray m_utf8;
};

// Running out of memory as the program's one error type: the given message, or "Insufficient
// memory for this operation." with the engine's code when there is none.
[[noreturn]] void RaiseOutOfMemory(const QString& message = QString());

// Runs work and returns what it returns; running out of memory on the way is raised as above.
// The one place std::bad_alloc is caught: the entry points of the work that holds whole files and
// pictures in memory run it through here, so their callers handle VarnoError alone.
template <class Work> decltype(auto) MemoryAsError(Work&& work, const QString& message = QString()) {
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        RaiseOutOfMemory(message);
    }
}
