/*
 * Lists the installed printers, from a replaceable source shared by the whole process when one is
 * set, otherwise from Qt's printer information.
 */
#include "edoc/edoc_impressoras.h"

#include <QPrinterInfo>

namespace edoc {
namespace {
std::function<QStringList()>& fonteImpressoras()
{
    static std::function<QStringList()> fonte;
    return fonte;
}
} // namespace

QStringList impressorasInstaladas()
{
    return fonteImpressoras() ? fonteImpressoras()() : QPrinterInfo::availablePrinterNames();
}

void definirImpressorasInstaladas(std::function<QStringList()> fonte)
{
    fonteImpressoras() = std::move(fonte);
}

} // namespace edoc
