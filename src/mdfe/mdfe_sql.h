#pragma once

#include "frame/situacao_documento.h"
#include "platform/db/dataset.h"

#include <QString>
#include <QStringList>

// The statements of the manifest screens, in the ERP's dialect. Values always travel as bound
// parameters; the only numbers put into a text are codes the program read from the database.
namespace mdfe::sql {

// A status letter as an SQL literal.
QString letraSql(frame::SituacaoDocumento situacao);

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

// Release and return: the manifest's stored CT-e (:ID_MDFE, column QUANTIDADE), its paper CT and
// NF (:ID_MDFE: MODELO_TIPO, NUMERO_DOCUMENTO, SERIE), the endorsements of its policies (:ID_MDFE)
// and the package call (:p_id_mdfe).
QString quantidadeCTe();
QString documentosEmPapel();
// The owners of the manifest's vehicles that are not its emitter (:ID_MDFE): PLACA, NOME,
// TIPO_ENTIDADE, CPF_CNPJ; their document goes out with the vehicle.
QString proprietariosDosVeiculos();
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

// The editor's pages and sub-forms.
// The authorised CT-e, for the search dialog.
QString pesquisaCTeAutorizados();
// A CT-e by :ID_CTE or :CHAVE_ACESSO, with what a document row takes from it.
QString dadosCTe();
// A note by :ID_NOTA_FISCAL or :CHAVE_ACESSO, with what a document row takes from it.
QString dadosNFe();
// The municipalities, for the search dialog.
QString pesquisaMunicipios();
// The entities by id, for the search dialog.
QString pesquisaEntidadesPorId();
// The entities by code, for the search dialog.
QString pesquisaEntidadesPorCodigo();
// A CT-e (:ID_DOCUMENTO, :CHAVE_ACESSO) the manifest (:ID_MDFE) carries already, itself or through one of its
// NF-e.
QString duplicidadeCTe();
// An NF-e (:ID_DOCUMENTO, :CHAVE_ACESSO) the manifest (:ID_MDFE) carries already, itself or inside one of its
// CT-e.
QString duplicidadeNFe();
// One active vehicle (:VEICULO) with what its slot shows.
QString veiculoAtivo();
// The trailers linked to a vehicle (:VEICULO), in their order.
QString reboquesVinculados();
// The registered driver of a vehicle (:VEICULO), while an active employee.
QString motoristaDoVeiculo();
// The products, for the search dialog.
QString pesquisaProdutos();
// The fiscal classifications, for the search dialog.
QString pesquisaClassificacoesFiscais();
// The active employees in the driver function, for the search dialog.
QString pesquisaMotoristasAtivos();
// An employee in the driver function (:CODIGO), also one who has left.
QString funcionarioMotorista();
// The states, for the search dialog.
QString pesquisaEstados();
// The notes of the NF-e tab: incoming ones (`entrada`), or authorised outgoing ones.
QString condicaoTipoNFe(bool entrada);
// The notes under that condition, for the search dialog.
QString pesquisaNFe(const QString& condicaoTipo);
// The condition of an authorised CT-e (alias C).
QString cteAutorizado();
// The active vehicles other than the three of :OUTRO_VEICULO_1 to 3 (0 for an empty slot), for the
// search dialog; for a trailer slot, no tractor unit.
QString pesquisaVeiculosDoSlot(bool reboque);
// The postal codes of the state :UF, or of every state, for the search dialog.
QString pesquisaCeps(bool porUf);
// Who is responsible for the insurance.
QString responsaveisSeguro();
// The endorsements of a policy (:id_mdfe_seguro) and the statements that write them.
QString consultaAverbacoes();
db::UpdateSql gravacaoAverbacoes();
// A lookup list of one of the ERP's views (a name the program gives): code, description, and both.
QString listaDaVisao(const QString& visao);
// Deletes the rows of a payment's table (a name the program gives) by :ID_PAGAMENTO.
QString excluiPorPagamento(const QString& tabela);

// Romaneio and trip inclusion, their group deletes and the import from the manifest's CT-e.
// Romaneios that no manifest carries yet, with the notes they would bring. Cancelled and denied
// notes travel on no manifest, so they are neither counted nor included.
QString pesquisaRomaneios();
// CT-e trips none of whose items any manifest carries yet, with the CT-e they would bring.
QString pesquisaViagens();
// The romaneio's vehicle (:ROMANEIO) and its driver, when that driver does not drive the manifest
// (:ID_MDFE) yet. The romaneio's seal number is read but not taken.
QString condutorDoRomaneio();
// The trip's vehicles (:VIAGEM) and those of its drivers that do not drive the manifest (:ID_MDFE)
// yet.
QString condutoresDaViagem();
// A CIOT (:REGISTRO_CIOT) the manifest (:ID_MDFE) has already.
QString ciotDoManifesto();
// A policy (:NUMERO_APOLICE) the manifest (:ID_MDFE) has already. A policy without a number is the
// same policy of the same insurer (:CNPJ_SEGURADORA), so that importing again does not repeat it.
QString seguroDoManifesto();
// An endorsement (:NUMERO_AVERBACAO) the policy (:ID_MDFE_SEGURO) has already.
QString averbacaoDoSeguro();
// A contracting party (:CNPJ_CONTRATANTE, :CPF_CONTRATANTE or :ID_ESTRANGEIRO) the manifest
// (:ID_MDFE) has already.
QString contratanteDoManifesto();
// The romaneio's notes (:ROMANEIO) that may travel, with what a document row takes from them.
QString notasDoRomaneio();
// The trip's CT-e (:VIAGEM) that may travel, with what a document row takes from them.
QString ctesDaViagem();
// A romaneio (:ROMANEIO) with its driver's entity.
QString romaneioComMotorista();
// Deletes the romaneio's documents (:ROMANEIO) and its driver (:ID_MOTORISTA) from the manifest
// (:ID_MDFE), and commits.
QString excluiRomaneio();
// Deletes the trip's documents (:ID_CTE_VIAGEM) and drivers from the manifest (:ID_MDFE), and commits.
QString excluiViagem();
// The CT-e the manifest (:ID_MDFE) carries, in the order of its documents.
QString ctesDoManifesto();
// The toll vouchers of the manifest's CT-e (:ID_MDFE) that it does not have yet.
QString valesPedagioNovos();
// The policies of the manifest's CT-e (:ID_MDFE) that may travel.
QString segurosDosCtes();

// The freight-payment editor.
// The kinds of freight payment.
QString tiposPagamentoFrete();
// A payment's components (:ID_PAGAMENTO_FRETE).
QString componentesPagamento();
// A payment's instalments (:ID_MDFE_PAGAMENTO_FRETE), by due date.
QString parcelasPagamento();
// The choices of instalment anticipation.
QString antecipacoesParcela();
// The entities that may pay the freight, for the search dialog.
QString pesquisaResponsaveisPagamento();
// The banks, for the search dialog.
QString pesquisaBancos();
// An entity's trade name (:ID_ENTIDADE).
QString fantasiaEntidade();
// The sum of a payment's components (:ID_PAGAMENTO), column TOTAL.
QString totalComponentes();
// How many instalments a payment (:ID_PAGAMENTO) has, column TOTAL.
QString quantidadeParcelas();
// The sum of a payment's instalments (:ID_PAGAMENTO), column TOTAL.
QString totalParcelas();
// How many other instalments (not :ID_PARCELA) of a payment (:ID_PAGAMENTO) fall due after
// :VENCIMENTO, column TOTAL.
QString parcelasPosteriores();
// The kinds of payment component.
QString tiposComponenteFrete();
// The statements that write a payment's components and instalments.
db::UpdateSql gravacaoComponentesPagamento();
db::UpdateSql gravacaoParcelasPagamento();

} // namespace mdfe::sql
