#pragma once

#include <QByteArray>
#include <QString>

// Makes the system's proxy for plain http the given "host:port" while it lives, and puts back what
// was there before: on POSIX the environment (http_proxy), on Windows the current user's connection
// settings in the registry, where WinHTTP and so Qt's system proxy read them.
class ProxySistema {
public:
    explicit ProxySistema(const QString& hostPorta);
    ~ProxySistema();
    ProxySistema(const ProxySistema&) = delete;
    ProxySistema& operator=(const ProxySistema&) = delete;

private:
    bool m_cera = false; // a setting was there before
    QByteArray m_prima;  // and this was its value
};
