#pragma once

#include <QString>

// The statements of the managers' MDF-e page (both managers list and select alike).
namespace edoc::sql_mdfe {

// Q_MDFe: the manifests of key list 16 released for issue (SITUACAO_FECHAMENTO 'F'), every one
// ticked, by number.
QString manifestosEntregues();
// Q_MDFe for a romaneio or trip (:SEQUENCIAL_ROMANEIO, :ID_CTE_VIAGEM): their released manifests,
// none ticked.
QString manifestosRomaneioViagem();
// Q_MDFeSelecionado: the manifests of key list 1 with protocol, authorisation (DATA_HORA_EVENTO,
// "YYYY-MM-DDTHH24:MI:SS") and stored XML.
QString manifestosSelecionados();
// Q_VerificaFatVia_MDFe: the ids of the manifests of a romaneio or trip, released or not.
QString manifestosRomaneioViagemIds();
// Q_MDFeDocumentos: the manifests that carry the invoice (:ID_CTE 0) or the CT-e (:ID_NOTA_FISCAL 0).
QString manifestosDoDocumento();
// Q_Observacoes of a manifest (:ID_MDFE): kind 'mdf' and its complementary information.
QString observacaoMDFe();

} // namespace edoc::sql_mdfe
