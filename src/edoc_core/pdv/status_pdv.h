#pragma once

#include <QString>
#include <QStringList>

class ClienteManagerEdoc;
class IExibirLog;

// The fiscal-document server's state for the point of sale: environment, issue mode, SCAN and
// SEFAZ status; the mode switches; and the emission type of the company's points of sale with its
// log (MERVA_PDV.PDV, PDV_LOG_TIPO_EMISSAO).
struct TStatusNFCe
{
    QString Ambiente;
    QString SitScan;
    QString SitSefaz;
    int Modo = 0; // 0 Normal, 1 FSDA/FS, 2 DPEC, 3 SCAN; NF-e also 4 SVCAN/EPEC, 5 SVCRS
};

// A status reply read between its markers; `anterior` keeps its mode when the mode text is not
// one of the kind's.
TStatusNFCe ValidarStatusNFCe(const QString& retorno, const TStatusNFCe& anterior = {});
TStatusNFCe ValidarStatusNFeParametros(const QString& retorno, const TStatusNFCe& anterior = {});

TStatusNFCe ConsultarStatusNFCe(ClienteManagerEdoc& cliente, IExibirLog* mmFita);
TStatusNFCe ConsultarStatusNFe(ClienteManagerEdoc& cliente, IExibirLog* mmFita);
// The server's NF-e status reply as it came, checked for a server exception unless it reports an
// expired certificate (then the certificate notice is shown and the result is empty). A failure is
// raised again with its own message; `recebido` (when given) holds what the server answered
// before it, as the caller's variable would.
QString ConsultarStatusNFeParametros(ClienteManagerEdoc& cliente, QString* recebido = nullptr);
QString ConsultaFormaEmissaoNFCE(ClienteManagerEdoc& cliente);
QString ConsultaFormaEmissaoNFE(ClienteManagerEdoc& cliente);
bool verificarManagerAtivoNFCe(ClienteManagerEdoc& cliente);
// "1" normal, "5" FSDA, "9" offline ("10"); a failure shows the error box.
void SetarModoManagerNFCe(ClienteManagerEdoc& cliente, const QString& modo);
// The NF-e mode switch ("FS-DA" asks "FSDA"); the server's refusal is shown as one, never as a
// success.
void AlterarModoNFeParametros(ClienteManagerEdoc& cliente, const QString& modo);

// Every active point of sale of the company gets the emission type, date and reason.
void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, bool conexaoPDV, double Codigo_Empresa,
                              const QString& Motivo_Contingencia, const QDateTime& Data_Contingencia);
// One log row for every active ONLINE point of sale of the company.
void InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                           const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                           bool conexaoPDV);
// The reasons of EDOC_MOTIVOS_CONTINGENCIA of the point-of-sale parameters, trimmed, blanks left out.
QStringList CarregarMotivosContingenciaNFCe(int codigoEmpresa);
