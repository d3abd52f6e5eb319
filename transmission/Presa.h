#pragma once

#include <QtGlobal>

// The system's view of a connected socket: true while the peer has neither closed it nor sent
// anything, so that a kept-alive connection can carry the next request. Never blocks.
bool PresaSilenziosa(qintptr descriptor);
