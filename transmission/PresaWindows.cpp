#include "transmission/Presa.h"

#include <winsock2.h>

bool PresaSilenziosa(qintptr descriptor) {
    const SOCKET s = SOCKET(descriptor);
    // Readable means either bytes or the peer's close: in both cases the connection is spent.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval subito = {0, 0};
    const int n = ::select(0, &readable, nullptr, nullptr, &subito);
    return n == 0;
}
