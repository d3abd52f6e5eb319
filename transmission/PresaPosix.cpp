/*
 * Peeks at one byte without blocking; only "nothing to read yet" counts as silent.
 */
#include "transmission/Presa.h"

#include <cerrno>
#include <sys/socket.h>

bool PresaSilenziosa(qintptr descriptor) {
    char c;
    const ssize_t n = ::recv(int(descriptor), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    // Zero means the peer closed, and a positive count means unread data.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}
