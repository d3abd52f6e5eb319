/*
 * Holds the three page control tables in a static array, built on first use; PageTable maps pages
 * 1 to 3 onto indices 0 to 2.
 */
#include "form/PageTables.h"

#include "form/PagePicture.h"
#include "form/TabellaPagina1.h"
#include "form/TabellaPagina2.h"
#include "form/TabellaPagina3.h"

namespace {
constexpr int kPages = 3;

QList<ControlDef>* tables() {
    static QList<ControlDef> list[kPages] = {TabellaPagina1(), TabellaPagina2(), TabellaPagina3()};
    return list;
}
} // namespace

const QList<ControlDef>& PageTable(int page) {
    static const QList<ControlDef> none;
    return page >= 1 && page <= kPages ? tables()[page - 1] : none;
}

void ReplacePageTable(int page, const QList<ControlDef>& table) {
    if (page < 1 || page > kPages)
        return;
    tables()[page - 1] = table;
    // The cached pictures were painted from the old table.
    ForgetPagePictures();
}
