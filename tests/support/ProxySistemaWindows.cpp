#include "tests/support/ProxySistema.h"

#include <windows.h>

namespace {

const wchar_t kConnessioni[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
const wchar_t kValore[] = L"DefaultConnectionSettings";

void aggiungi(QByteArray& dati, quint32 numero) {
    dati.append(reinterpret_cast<const char*>(&numero), sizeof numero);
}

} // namespace

// The settings of the default connection are one binary value: a version (0x46), a change counter,
// the flags (1 direct, 2 through the proxy, 4 script, 8 detect), then the proxy, the hosts that
// bypass it and the script address, each as a length and its ASCII bytes.
ProxySistema::ProxySistema(const QString& hostPorta) {
    HKEY chiave = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kConnessioni, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &chiave, nullptr) != ERROR_SUCCESS)
        qFatal("cannot open the connection settings of the current user");
    DWORD tipo = 0, dimensione = 0;
    if (RegQueryValueExW(chiave, kValore, nullptr, &tipo, nullptr, &dimensione) == ERROR_SUCCESS) {
        m_prima.resize(dimensione);
        m_cera = RegQueryValueExW(chiave, kValore, nullptr, &tipo, reinterpret_cast<BYTE*>(m_prima.data()),
                                  &dimensione) == ERROR_SUCCESS;
        m_prima.resize(dimensione);
    }
    const QByteArray proxy = hostPorta.toLatin1();
    QByteArray dati;
    aggiungi(dati, 0x46);
    aggiungi(dati, 1);
    aggiungi(dati, 1 | 2);
    aggiungi(dati, quint32(proxy.size()));
    dati += proxy;
    aggiungi(dati, 0); // no host bypasses it
    aggiungi(dati, 0); // no script
    dati += QByteArray(32, '\0');
    const LSTATUS esito = RegSetValueExW(chiave, kValore, 0, REG_BINARY,
                                         reinterpret_cast<const BYTE*>(dati.constData()), DWORD(dati.size()));
    RegCloseKey(chiave);
    if (esito != ERROR_SUCCESS)
        qFatal("cannot write the connection settings of the current user");
}

ProxySistema::~ProxySistema() {
    HKEY chiave = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kConnessioni, 0, KEY_WRITE, &chiave) != ERROR_SUCCESS)
        return;
    if (m_cera)
        RegSetValueExW(chiave, kValore, 0, REG_BINARY, reinterpret_cast<const BYTE*>(m_prima.constData()),
                       DWORD(m_prima.size()));
    else
        RegDeleteValueW(chiave, kValore);
    RegCloseKey(chiave);
}
