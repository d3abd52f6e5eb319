// Windows has no fork: the child is the test program started again on the same test function
// (and data row), which runs to the same call and there does the work instead. The work's bytes
// come back in a file; the child ends at once after it, as a killed process would.
#include "tests/support/Figlio.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

namespace {

constexpr char kChiamata[] = "VARNO_FIGLIO_CHIAMATA"; // which call of the test function the child does
constexpr char kUscita[] = "VARNO_FIGLIO_USCITA";     // where the child leaves its bytes

QByteArray g_funzione; // the test function (and row) whose calls are counted
int g_chiamate = 0;

// The working set is sampled in the child while it works: Windows keeps one peak for the life of
// the process, and the child's own run up to the call would hide the work's.
std::atomic<qint64> g_picco{-1};

qint64 insiemeDiLavoroKb(bool picco) {
    PROCESS_MEMORY_COUNTERS c = {};
    c.cb = sizeof c;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c))
        return -1;
    return qint64(picco ? c.PeakWorkingSetSize : c.WorkingSetSize) / 1024;
}

void campiona() {
    g_picco = insiemeDiLavoroKb(false);
    std::thread([] {
        // Ahead of the work on a busy machine, or the peak would be missed.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        for (;;) {
            const qint64 ora = insiemeDiLavoroKb(false);
            qint64 finora = g_picco;
            while (ora > finora && !g_picco.compare_exchange_weak(finora, ora)) {
            }
            Sleep(1);
        }
    }).detach();
}

} // namespace

std::optional<EsitoFiglio> InUnFiglio(const std::function<int(QByteArray& uscita)>& lavoro) {
    QByteArray funzione = QTest::currentTestFunction();
    if (QTest::currentDataTag())
        funzione += ':' + QByteArray(QTest::currentDataTag());
    if (funzione != g_funzione) {
        g_funzione = funzione;
        g_chiamate = 0;
    }
    const int numero = ++g_chiamate;

    if (qEnvironmentVariableIsSet(kChiamata)) {
        EsitoFiglio esito;
        if (qEnvironmentVariableIntValue(kChiamata) != numero) { // an earlier call: done here
            esito.codice = lavoro(esito.uscita);
            return esito;
        }
        campiona();
        esito.codice = lavoro(esito.uscita);
        QFile file(qEnvironmentVariable(kUscita));
        const bool inviato = file.open(QIODevice::WriteOnly) &&
                             file.write(esito.uscita) == esito.uscita.size() && file.flush();
        file.close();
        TerminateProcess(GetCurrentProcess(), inviato ? UINT(esito.codice) : 127);
    }

    QTemporaryDir cartella;
    if (!cartella.isValid())
        return std::nullopt;
    const QString uscita = cartella.filePath(QStringLiteral("uscita"));
    QProcess figlio;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QLatin1String(kChiamata), QString::number(numero));
    ambiente.insert(QLatin1String(kUscita), uscita);
    figlio.setProcessEnvironment(ambiente);
    figlio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    figlio.setStandardOutputFile(QProcess::nullDevice());
    figlio.start(QCoreApplication::applicationFilePath(),
                 {QString::fromUtf8(funzione), QStringLiteral("-silent")});
    if (!figlio.waitForFinished(-1) || figlio.exitStatus() != QProcess::NormalExit ||
        figlio.exitCode() == 127)
        return std::nullopt;
    QFile file(uscita);
    if (!file.open(QIODevice::ReadOnly)) // the child never reached the call
        return std::nullopt;
    return EsitoFiglio{figlio.exitCode(), file.readAll()};
}

const char* MotivoSenzaFigli() {
    return "Windows cannot fork: a child runs the test again, with folders of its own";
}

bool Superutente() {
    return false;
}

bool SenzaPrivilegi() {
    return false;
}

qint64 MemoriaResidenteKb() {
    return insiemeDiLavoroKb(false);
}

qint64 PiccoMemoriaResidenteKb() {
    return g_picco >= 0 ? std::max(qint64(g_picco), insiemeDiLavoroKb(false)) : insiemeDiLavoroKb(true);
}

qint64 PiccoMemoriaResidenteKb(qint64) {
    return -1;
}
