#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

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
// The user's text of any database failure (a package's own text, the Portuguese text of a known
// Oracle error, the message itself otherwise).
QString TraduzErro(const QString& mensagem);

qint64 GeraSequencial(const QString& sequencia);
void LimpaClausulaIn(int chave);
void InsereClausulaIn(int chave, const QVariant& valor);

// Switches the tagged blocks of the query's text on (ativar) or off, mark by mark.
void Ativa_Desativa_BlocoSQL(db::Query& query, const QStringList& marcas, bool ativar);
bool VerificaRegistroAlterado(const db::DataSet* query);
void FechaConsultas(QObject& form);

// With avisar, a missing approval shows the warning box of CaixaAdvertencia.
bool VerificaHomologacaoBoleto(const QString& conta, bool avisar, double sequencial_conta_corrente,
                               double id_especie_cobranca);

// The warning box (caption, text) the shared routines show. The desktop installs its message box
// at the module's start-up (frame/desktop/U_MERVA_tela.h); without one, in a program without
// screens, the text goes to the Qt message log.
using CaixaAdvertencia = std::function<void(const QString& titulo, const QString& texto)>;
void DefineCaixaAdvertencia(CaixaAdvertencia caixa); // empty: the message log

// Text routines.

// Every occurrence of antigo, left to right; replaced text is not scanned again.
QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo);
QString RemoveQuebrasLinha(const QString& texto);
// Line breaks are dropped (the lines join without a separator), then the text splits at each
// character of separador, keeping empty pieces; an empty text gives an empty list.
QStringList SeparaTexto(const QString& texto, const QString& separador);
QString AjustaNomeArquivo(const QString& texto);
QString RetornaNomeMes(int mes); // 1 to 12; empty outside
// Both values are evaluated by the caller. A condition converts to true when it is true, a
// non-zero number, the text "True" (any case) or a text of a non-zero number.
QVariant IIf(const QVariant& condicao, const QVariant& verdadeiro, const QVariant& falso);
// Reversible scrambling: modo "E" scrambles, "D" restores, any other modo gives an empty text.
// The key is chave followed by the installation's fixed key (environment MDFE_SCRAMBLER_KEY, or
// Security/ScramblerKey of "mdfe.ini" beside the host executable; a built-in default otherwise).
QString CriptografaTexto(const QString& modo, const QString& texto, const QString& chave);

// Desktop services without a window: files, the shell and the system's folders.

// Merges the PDF files, in order, into the temporary folder under nome; returns its path.
QString MesclaPDF(const QStringList& arquivos, const QString& nome);
// False when the file does not exist or the desktop could not take the request.
bool AbreArquivo(const QString& arquivo);
bool ImprimeArquivo(const QString& arquivo);
// Runs programa with administrator rights and waits for its end; false when it could not start
// (also when the user declined). parametros is split as a command line, never by a shell.
bool ExecutaComoAdministrador(const QString& programa, const QString& parametros);
bool VerificaDLL(const QString& arquivo);
QString BuscaDiretorioSistema();
// The folder of a special folder given by its CSIDL number; empty when there is none here.
QString BuscaPastaEspecial(int csidl);
QString BuscaPastaDadosComuns();
