// The kit-mode manager's side of the EPEC list (TF_eDocContingenciaEPEC): its company and its
// NF-e resolve over the notes the list ticked.

#include "edoc_kit/U_eDoc_Nativo.h"

#include "edoc_kit/edoc_pagina_nfe.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QTextEdit>

double TF_eDoc_Nativo::codigoEmpresaEPEC() const
{
    // The company whose parameters raised the EPEC alert; else the one of the listed documents;
    // else the session's.
    if (Q_Parametros->active() && !Q_Parametros->isEmpty())
        return Q_Parametros->fieldByName(QStringLiteral("codigo_empresa")).asFloat();
    if (const double empresa = codigoEmpresaPagina(); empresa > 0)
        return empresa;
    return BuscaEmpresaAtual().toDouble();
}

void TF_eDoc_Nativo::resolverNFeFacade(db::Query& /*notas*/)
{
    // The list put its ticked notes in key list 1: the page's selection reads them from there.
    auto* nfe = qobject_cast<edoc::PaginaNFe*>(&pagina(edoc::TipoPagina::NFe));
    if (!nfe)
        return;
    nfe->resolverNotasSelecionadas();
}

QString TF_eDoc_Nativo::textoLogGerenciador() const
{
    return RichProgresso->toPlainText();
}
