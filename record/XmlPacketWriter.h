#pragma once

#include "record/DataPacket.h"

#include <QByteArray>

// Renders a datapacket as the one-line XML document the server receives, in single-byte mode:
// Windows-1252 bytes, no encoding declaration. Raises VarnoError with the engine's code on a
// column type or a value the rendering cannot express.
class XmlPacketWriter {
public:
    // The FIELD elements of the last columns written, with the names and kinds their row values
    // need. Forms one after another have the same columns (shared from the dataset's packet):
    // whoever writes form after form keeps one of these and passes it, so they are rendered once.
    // One user at a time: not shared between threads.
    struct FieldCache {
        QList<PacketColumn> columns;
        QByteArray text;
        QList<QByteArray> attrNames;
        QList<bool> textSubtype;
    };

    static QByteArray write(const DataPacket& packet, FieldCache* cache = nullptr);

    // The name a column takes in attributes: blanks and ( ) # * ! $ % ? become underscores.
    static QByteArray alteredName(const QByteArray& name);
    // The fieldtype name of a type code; empty when the type has none.
    static QByteArray typeName(quint32 type);
    // The property names written as attributes rather than as PARAM elements.
    static bool isAttributeProperty(const QByteArray& name);
    // Bytes in base64 (standard alphabet, "=" padding, no line breaks).
    static void appendBase64(QByteArray& out, const char* data, qsizetype size);
};
