#pragma once

#include "billing/configuracao_plugboleto.h"
#include "billing/json_ordenado.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <memory>

class IExibirLog;

namespace db {
class DataSet;
} // namespace db

namespace net {
class HttpClient;
} // namespace net

// The bank-slip web API client: receivable titles registered as slips, their PDFs fetched and
// stored with the titles (MERVA_FIN.TITULO_RECEBER_BOLETO), every call recorded through
// merva_fin.pkg_historico_plugboleto.inserir_log. Runs on the calling thread; each request waits
// in a local event loop, so the windows stay alive.
namespace billing {

// The resources' addresses in one environment. The base addresses are settings, one per host
// (main and print) and environment; every path begins with "/api/v1/". An address whose base is
// not configured raises, naming the setting.
class TServicosPlugBoleto
{
public:
    explicit TServicosPlugBoleto(ConfiguracaoPlugBoleto configuracao);

    // "1": production; anything else the sandbox.
    const QString& Producao() const { return FProducao; }
    void SetProducao(const QString& valor) { FProducao = valor; }

    QString IncluiServicoBoleto() const;
    QString ConsultaBoleto() const;
    QString SolicitandoPDF() const;
    QString ProtocoloPDF() const; // the protocol is appended
    QString DescartaServicoBoleto() const;
    // The sandbox only, whatever Producao says (the module calls none of them).
    QString ConsultaRemessaAlteracao() const;
    QString ConsultaRemessaBaixa() const;
    QString GeraArquivoRemessa() const;
    QString GeraArquivoRemessaAlteracao() const;
    QString GeraArquivoRemessaBaixa() const;
    QString IncluiContaCorrente() const;
    QString AlteraContaCorrente() const;
    QString IncluiConvenioConta() const;
    QString AlteraConvenioConta() const;
    QString UploadArquivoRetornoRemessa() const;
    QString ConsultaArquivoRetornoRemessa() const;

private:
    QString principal(bool segueAmbiente) const;
    QString impressao(bool segueAmbiente) const;

    ConfiguracaoPlugBoleto m_configuracao;
    QString FProducao = QStringLiteral("0");
};

// One PDF to store for a title.
struct TDadosBoleto
{
    double sequencialTitulo = 0; // SEQUENCIAL_TITULO_RECEBER
    double valorBoleto = 0;
    QString nomeArquivo;
    QString origem;
    QString justificativa;
    QByteArray arquivoBoleto; // the PDF's bytes
};

// One call to record.
struct tLogBoleto
{
    double sequencial_ttulo_receber = 0;
    QString json_envio;
    QString json_retorno;
    QString resultado; // "Sucesso", "Erro" or empty
    QString mensagem;
};

// The environment of the data set's current row: its column conta_homologada ("1" production)
// when it has one, else the sandbox.
TServicosPlugBoleto AmbientePlugBoleto(const db::DataSet& dados, const ConfiguracaoPlugBoleto& configuracao);

// A new HTTP client for one exchange: Content-Type application/json and the headers cnpj-sh,
// token-sh and cnpj-cedente (the row's CNPJ column when the data set has one, else the default
// beneficiary's CNPJ). Raises, naming the setting, when a value is missing or malformed.
std::unique_ptr<net::HttpClient> CriaClienteHTTPPlugBoleto(const db::DataSet& dados,
                                                           const ConfiguracaoPlugBoleto& configuracao);

// Records one call (merva_fin.pkg_historico_plugboleto.inserir_log); never fails its caller.
void GravaLogPlugBoleto(const tLogBoleto& registro);

// Stores the PDF as a new stored slip of the title, from memory. ORIGEM "M" for the origin
// "FINANCEIRO", "A" for "GESTAO_VENDAS", empty otherwise; the justification only for those two. A
// failed insert is shown in a message box and answers false (with its text in `erro`).
bool GravaBoletoPDF(const TDadosBoleto& dados, const QString& origem, const QString& justificativa,
                    QString* erro = nullptr);

// Asks the API to discard the slip (a JSON array holding the id). Failures raise.
void DescartaBoletoPlugBoleto(const db::DataSet& dados, const QString& idIntegracao,
                              const ConfiguracaoPlugBoleto& configuracao);

// One object per title, from the first to the last: the slip fields in list order and the slip
// text of `observacoes` (reopened for each title) as "TituloMensagem01" to "08".
QList<ObjetoJson> GeraJSONBoletos(db::DataSet& titulos, db::DataSet& observacoes);
// The print request of the current title: its print fields and "Boletos": [the id].
ObjetoJson GeraJSONImpressao(const db::DataSet& titulo, const QString& idIntegracao);

// The two entry points the document managers and the receivables screen call. The registration
// claims each title before posting it (a mark in its id, committed at once, replaced by the API's id
// or taken away when none came): a title another desktop holds or has registered since the
// selection was read is passed over.
void IncluirBoletosPlugBoleto(db::DataSet& titulos, db::DataSet& observacoes, IExibirLog* log);
void ImprimirBoletosPlugBoleto(db::DataSet& titulos, const QString& origem, const QString& justificativa,
                               const QString& tela);

// The name a fetched PDF is stored under: "pb_<dd-mm-yyyy>_<id>.pdf", the id cut down to its
// letters, digits, "_" and "-".
QString NomeArquivoPlugBoleto(const QString& idIntegracao, const QDate& dia);

} // namespace billing
