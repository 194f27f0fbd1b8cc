#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Query;
}

// Small database routines of the kit-mode manager that other parts of the manager call. Every id
// is bound as a parameter; a lookup without a row answers empty (text) or 0 (number).

// Retained ICMS-ST: gives back to the other outbound notes the units of the inbound items this
// outbound note used (its invoicing is being undone). Each control row it updates is committed on
// its own.
void restaurarControleICMSSTRetido(const QString& sequencial_nota_saida);
// Deletes the outbound note's control rows, inside the caller's transaction.
void excluirControleICMSSTRetido(double sequencial_nota_saida);
// The text of `Q_VerificaControle` (every control row of an outbound note, parameter
// P_NOTA_SAIDA) and the binding its before-open event makes from the load list's current row.
QStringList sqlVerificaControle();
void Q_VerificaControleBeforeOpen(db::Query& Q_VerificaControle, const QVariant& sequencialNotaSaida);

bool verificarPermiteContingenciaFSDA(double codigo_empresa);
bool verificarApuracaoSigSifFechada(int id_ordem_compra_gado);
double verificarDocumentoForaSistema(double id_cte);
QString buscarCNPJIntermediadorNFe(double id_nota_fiscal);
QString buscarPerfilIntermediadorNFe(double id_nota_fiscal);
double buscarCategoriaCupom(double id_cupom);
QString buscarCNPJIntermediadorPDV(double categoria);
QString buscarPerfilIntermediadorPDV(double categoria);

// The database server's date and time on the point-of-sale connection: fDataServidor raises
// "Erro ao buscar a Data Servidor" on any failure, ServerDate lets the failure through.
QDateTime fDataServidor();
QDateTime ServerDate();
// The temporary folder, with its closing separator.
QString GetNomeDiretorioTemp();

// Whether the order of the invoice's outbound note has a returns occurrence item.
bool VerificaBO(int AID_NFe);
// Whether no receivable title of the outbound notes of key list 9 is still open.
bool semTitulosEmAberto();
// Whether a receivable of the CT-e has received amounts.
bool cteTemRecebimento(double id_cte);
// The company and the document model ("58" when none) of a manifest; false when it does not exist.
bool buscarEmpresaModeloMDFe(double id_mdfe, double& empresa, QString& modelo);
