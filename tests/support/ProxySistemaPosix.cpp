#include "tests/support/ProxySistema.h"

#include <QtGlobal>

ProxySistema::ProxySistema(const QString& hostPorta)
    : m_cera(qEnvironmentVariableIsSet("http_proxy")), m_prima(qgetenv("http_proxy")) {
    qputenv("http_proxy", "http://" + hostPorta.toLatin1());
}

ProxySistema::~ProxySistema() {
    if (m_cera)
        qputenv("http_proxy", m_prima);
    else
        qunsetenv("http_proxy");
}
