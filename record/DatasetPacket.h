#pragma once

#include "record/DataPacket.h"
#include "record/FieldDef.h"

class Dataset;

// The mapping between a dataset and its datapacket: field kinds to column types and back, the
// auto-increment counter to AUTOINCVALUE, values to the packet's value forms. Form files are
// written after the change log is merged, so every row has status 0.
class DatasetPacket {
public:
    // The columns made for the last field definitions, and the definitions made for the last
    // columns. Every form has the same 262 columns: whoever makes packet after packet (a dataset
    // saving, sending or loading form after form, the recovery copy's writer) keeps one of these
    // and passes it, so they are described once, and a packet's lists are shared rather than
    // copied. One user at a time: not shared between threads.
    struct Cache {
        QList<FieldDef> defsIn;
        QList<PacketColumn> columnsOut;
        QList<PacketColumn> columnsIn;
        QList<FieldDef> defsOut;
    };

    static DataPacket fromDataset(const Dataset& dataset, Cache* cache = nullptr);
    // The same from a copy of a dataset's columns, rows and counter, so that a packet can be made
    // away from the dataset (on another thread) while the dataset goes on changing.
    static DataPacket fromRows(const QList<FieldDef>& columns, const QList<QList<QVariant>>& rows,
                               int autoIncValue, Cache* cache = nullptr);
    // Opens the dataset on the packet's columns and rows. Raises "Invalid field type." for a
    // column no field kind can hold; the dataset is then left as it was.
    static void open(Dataset& dataset, const DataPacket& packet, Cache* cache = nullptr);
    // The same, turning the packet's rows into the dataset's in place, so loading holds one copy
    // of the rows and not two; the packet's rows are left empty.
    static void open(Dataset& dataset, DataPacket&& packet, Cache* cache = nullptr);

    // The column a field definition becomes, and the definition a column loads as.
    static PacketColumn columnOf(const FieldDef& def);
    static FieldDef defOf(const PacketColumn& column);
    // The type code a kind and size give when the column carries no type code of its own.
    static quint32 typeCodeOf(const FieldDef& def);
};
