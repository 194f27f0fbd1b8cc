#pragma once

#include "platform/db/dataset.h"

#include <QString>
#include <QStringList>

// The statements of the manifest screens, in the ERP's dialect. Values always travel as bound
// parameters; the only numbers put into a text are codes the program read from the database.
namespace mdfe::sql {

// The list (MainTable): the manifests of the view with their computed columns, under the
// parameters CODIGO_EMPRESA, CODIGO_ENTIDADE, PERIODO, DATA_INICIAL, DATA_FINAL, ABERTO, EMITIDO,
// DENEGADO, CANCELADO, ENCERRADO, CODIGO_MOTORISTA, NUMERO_MDFE, CTE_EMBARCADO and CODIGO_VEICULO.
// The outer query carries the WHERE and ORDER BY markers for the base form's filter and sort.
QStringList listaManifestos();

// Writes the list's rows to MERVA_FIS.MDFE (UPD_MainTable).
db::UpdateSql gravacaoManifestos();

// The companies the user may see (Q_Empresa) and a company's default emitter (Q_Parametros).
QString empresas();
QString parametrosEmpresa();

// The search dialogs of the filters.
QString pesquisaEmitentes();
QString pesquisaMotoristas();
QString pesquisaVeiculos();
QString pesquisaManifestos(qint64 codigoEmpresa);

// The descriptions of the filters' codes.
QString nomeMotorista();  // :codigo_funcionario
QString nomeVeiculo();    // :codigo_equipamento
QString dadosManifesto(); // :CODIGO_EMPRESA, :NUMERO_MDFE

// The GTIN of a product (:codigo_empresa, :codigo_produto), column EAN.
QString gtinProduto();

// The manifest's emitter: the carrier of :CODIGO_ENTIDADE enabled for MDF-e with its category,
// model and MDF-e series for the company :CODIGO_EMPRESA.
QString emitenteDoManifesto();
// The next number of an emitter, series and species (:p_entidade, :p_serie, :p_especie), column
// numeracao.
QString numeroManifesto();
// The companies whose CNPJ is :cnpj.
QString empresaDoCnpj();
// The order categories of manifests, for the search dialog.
QString pesquisaCategorias();

// Release and return: the manifest's stored CT-e (:ID_MDFE, column QUANTIDADE), the endorsements
// of its policies (:ID_MDFE) and the package call (:p_id_mdfe).
QString quantidadeCTe();
QString averbacoesDoManifesto();
QString fecharReabrir();

// The detail data sets of a manifest: their rows for :ID_MDFE (the documents of one :MODELO_TIPO at
// a time) and the statements that write them by their key.
QString consultaDocumentos();
db::UpdateSql gravacaoDocumentos();
QString consultaMotoristas();
db::UpdateSql gravacaoMotoristas();
QString consultaValesPedagio();
db::UpdateSql gravacaoValesPedagio();
QString consultaCiots();
db::UpdateSql gravacaoCiots();
QString consultaLacres();
db::UpdateSql gravacaoLacres();
QString consultaPercurso();
db::UpdateSql gravacaoPercurso();
QString consultaContratantes();
db::UpdateSql gravacaoContratantes();
QString consultaSeguros();
db::UpdateSql gravacaoSeguros();
QString consultaPagamentosFrete();
db::UpdateSql gravacaoPagamentosFrete();

// The counts and sums of the manifest's documents (:ID_MDFE) and the fixed lookup lists.
QString totais();
QString tipoEmitente();
QString modalidade();
QString tipoTransportador();
QString unidadeMedida();
QString estados();
QString tipoCarga();

} // namespace mdfe::sql
