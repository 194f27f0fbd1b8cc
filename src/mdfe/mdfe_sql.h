#pragma once

#include "platform/db/dataset.h"

#include <QString>
#include <QStringList>

// The statements of the manifest list, in the ERP's dialect. Values always travel as bound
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

} // namespace mdfe::sql
