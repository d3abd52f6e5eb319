// Any bytes as what a peer sends to the local server, cut into pieces where the input says: read
// as the server reads requests. Every request ends complete or in an error with a status and a
// reason; no body ever grows past the limit, and nothing is read past the data.

#include "tools/varno-server/LettoreRichiesta.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr qint64 kMassimo = 4096;
    if (size == 0)
        return 0;
    // The first byte sets the size of the pieces the bytes arrive in.
    const size_t pezzo = size_t(data[0] % 64) + 1;
    LettoreRichiesta lettore(kMassimo);
    QByteArray ingresso;
    for (size_t i = 1; i < size; i += pezzo) {
        ingresso.append(reinterpret_cast<const char*>(data + i), qsizetype(std::min(pezzo, size - i)));
        for (bool avanti = true; avanti;) {
            switch (lettore.leggi(ingresso)) {
            case LettoreRichiesta::Esito::Incompleta:
                avanti = false;
                break;
            case LettoreRichiesta::Esito::Intestazioni:
                if (lettore.lunghezza() > kMassimo)
                    __builtin_trap();
                break;
            case LettoreRichiesta::Esito::Completa:
                if (lettore.prendiCorpo().size() > kMassimo || lettore.metodo().isEmpty())
                    __builtin_trap();
                lettore.prossima();
                break;
            case LettoreRichiesta::Esito::Errore:
                if (lettore.stato() < 400 || lettore.motivo().isEmpty())
                    __builtin_trap();
                return 0;
            }
        }
    }
    return 0;
}
