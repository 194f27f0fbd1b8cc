#pragma once

#include <QString>

// The statements of the notes' lists that both managers show.
namespace edoc::sql_nfe {
QString situacaoNota();     // the note's situation as text, over alias N
QString modo();             // the note's issue mode as text, over alias N
QString colunasLista();     // the columns the notes' lists share (aliases N and X)
QString notasDestinadas();  // Q_NotasDestinadas, parameter id_nota_fiscal
QString ordemCompra();      // Q_OrdemCompra, parameter id_ordem_compra_gado
QString observacoes();      // Q_Observacoes of the notes' pages, parameter ID_NOTA_FISCAL
} // namespace edoc::sql_nfe
