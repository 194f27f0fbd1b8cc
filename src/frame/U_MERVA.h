#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;

namespace db {
class DataSet;
class Query;
} // namespace db

// Shared database routines. Each one runs its own statement on the shared connection
// "Data_Base" and keeps nothing. Table, column, condition and sequence names come from the
// calling code, never from user input; values always travel as bound parameters.

// First column of "SELECT campo FROM tabela WHERE campo_chave = :1 [AND (condicao)]" with valor
// bound as text; null when there is no row.
QVariant BuscaValorCampo(const QString& tabela, const QString& campo, const QString& campo_chave,
                         const QString& condicao, const QVariant& valor);
QVariant BuscaConfiguracao(const QString& coluna);
QVariant BuscaEmpresaAtual();
QString BuscaRazaoSocialEmpresa(double codigo_empresa);
QString BuscaRamoAtividade(double codigo_empresa);
// The current company's logo; a null image when there is none or it cannot be read.
QImage BuscaLogotipoEmpresa();
QString BuscaUsuarioBanco();
QString BuscaNomeInstalacao();
QDateTime BuscaDataHoraServidor();
int VerificaEntidadeAtiva(double id_entidade);
bool VerificaRecursoIntegracao(const QString& nomeApi, const QString& NomeRecurso);
bool ValidaCNPJ(const QString& cnpj);
QString TraduzMensagem(const QString& mensagem);

qint64 GeraSequencial(const QString& sequencia);
void LimpaClausulaIn(int chave);
void InsereClausulaIn(int chave, const QVariant& valor);

// Switches the tagged blocks of the query's text on (ativar) or off, mark by mark.
void Ativa_Desativa_BlocoSQL(db::Query& query, const QStringList& marcas, bool ativar);
bool VerificaRegistroAlterado(const db::DataSet* query);
void FechaConsultas(QObject& form);

void VerificaPermissaoCTe();
bool VerificaHomologacaoBoleto(const QString& conta, bool avisar, double sequencial_conta_corrente,
                               double id_especie_cobranca);
