#include "record/VarnoError.h"

#include "record/DataPacket.h"

// m_utf8 is built from m_message, which works only because m_message is declared before it. The
// copy keeps what() valid as long as the error lives.
VarnoError::VarnoError(QString message, int code)
    : m_message(std::move(message)), m_code(code), m_utf8(m_message.toUtf8()) {}

void RaiseOutOfMemory(const QString& message) {
    // An empty message first goes to DataPacketError::raise with OutOfMemory.
    if (message.isEmpty())
        DataPacketError::raise(DataPacketError::OutOfMemory);
    throw VarnoError(message);
}
