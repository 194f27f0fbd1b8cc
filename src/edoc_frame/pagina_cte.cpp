/*
 * Opens and re-enters the page listing single CT-e, leaving ticks, selection and operations to its
 * base class and supplying only the list's statement.
 */
#include "edoc_frame/pagina_cte.h"

#include "edoc_frame/pagina_cte_sql.h"
#include "edoc_core/modos_emissao.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

namespace edoc {

PaginaCTe::PaginaCTe(IMolduraManager& moldura, IOperacoesCTe& operacoes, QWidget* aba)
    : PaginaCTeComum(moldura, TipoPagina::CTe, operacoes, aba, QStringLiteral("Q_Cte"),
                     QStringLiteral("cxGridDBTCTeAvulso"))
{
    Q_Lista->setSqlText(sql_cte::conhecimentosEntregues());
}

bool PaginaCTe::abrir(int)
{
    // Set before the list is read, so the buttons are right even when an empty list makes this
    // return false.
    configurarBotoes();
    reabrirLista();
    if (Q_Lista->isEmpty()) {
        ui::warning(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
        return false;
    }
    prepararPainelCTe();
    return true;
}

void PaginaCTe::aoAtivar()
{
    // The list is not reopened here, so the current ticks survive.
    configurarBotoes();
}

} // namespace edoc
