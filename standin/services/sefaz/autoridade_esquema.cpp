#include "standin/services/sefaz/autoridade_interna.h"

#include "platform/kit/cte_xml.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/nfe_xml.h"

#include <QRegularExpression>

namespace standin::sefaz::interno {

namespace {

using kit::OperacaoSefaz;
using kit::TipoDocumento;

// The schema files of the requests that are neither documents nor events.
QString esquemaDaMensagem(TipoDocumento tipo, OperacaoSefaz operacao)
{
    switch (tipo) {
    case TipoDocumento::MDFe:
        switch (operacao) {
        case OperacaoSefaz::Consulta:
            return kit::esquema::kConsSitMDFe;
        case OperacaoSefaz::Status:
            return kit::esquema::kConsStatServMDFe;
        case OperacaoSefaz::NaoEncerrados:
            return kit::esquema::kConsMDFeNaoEnc;
        default:
            return {};
        }
    case TipoDocumento::CTe:
        switch (operacao) {
        case OperacaoSefaz::Consulta:
            return kit::esquema::kConsSitCTe;
        case OperacaoSefaz::Status:
            return QStringLiteral("cte-4.00/consStatServCTe_v4.00.xsd");
        default:
            return {};
        }
    case TipoDocumento::NFe:
        switch (operacao) {
        case OperacaoSefaz::RetornoAutorizacao:
            return QStringLiteral("nfe-4.00/consReciNFe_v4.00.xsd");
        case OperacaoSefaz::Consulta:
            return QStringLiteral("nfe-4.00/consSitNFe_v4.00.xsd");
        case OperacaoSefaz::Status:
            return QStringLiteral("nfe-4.00/consStatServ_v4.00.xsd");
        case OperacaoSefaz::Inutilizacao:
            return QStringLiteral("nfe-4.00/inutNFe_v4.00.xsd");
        default:
            return {};
        }
    }
    return {};
}

// An NF-e event batch: the cancellation's own schema for a cancellation, the general one for any
// other event (whose own group the authority then refuses as a type it does not serve).
QList<kit::FalhaEsquema> validarEventoNFe(const QString& mensagem)
{
    static const QRegularExpression cancelamento(QStringLiteral("<tpEvento>\\s*110111\\s*</tpEvento>"));
    static const QRegularExpression epec(QStringLiteral("<tpEvento>\\s*110140\\s*</tpEvento>"));
    if (epec.match(mensagem).hasMatch())
        return kit::validarEsquema(mensagem, kit::esquema::kEnvEpecNFe);
    return kit::validarEsquema(mensagem, cancelamento.match(mensagem).hasMatch()
                                             ? QStringLiteral("nfe-4.00/envEventoCancNFe_v1.00.xsd")
                                             : QStringLiteral("nfe-4.00/envEvento_v1.00.xsd"));
}

QList<kit::FalhaEsquema> validarEventoCTe(const QString& mensagem)
{
    QList<kit::FalhaEsquema> falhas = kit::validarEsquema(mensagem, kit::esquema::kEventoCTe);
    if (falhas.isEmpty() && mensagem.contains(QLatin1String("<evCancCTe")))
        falhas = kit::validarParte(mensagem, QStringLiteral("evCancCTe"), kit::esquema::kEvCancCTe);
    if (falhas.isEmpty() && mensagem.contains(QLatin1String("<evEPECCTe")))
        falhas = kit::validarParte(mensagem, QStringLiteral("evEPECCTe"), kit::esquema::kEvEpecCTe);
    return falhas;
}

} // namespace

std::optional<Recusa> verificarEsquemaPedido(const kit::ServicoSefaz& servico, const QString& mensagem)
{
    QList<kit::FalhaEsquema> falhas;
    QString cStat = QStringLiteral("215");
    QString texto = QStringLiteral("Rejeicao: Falha no schema XML [%1]");
    switch (servico.operacao) {
    case OperacaoSefaz::Autorizacao:
        if (servico.tipo == TipoDocumento::MDFe) {
            falhas = mdfe::validarMDFe(mensagem);
            texto = QStringLiteral("Rejeicao: Falha no schema XML do MDF-e [%1]");
        } else if (servico.tipo == TipoDocumento::CTe) {
            falhas = kit::cte::validarCTe(mensagem);
            texto = QStringLiteral("Rejeicao: Falha no schema XML do CT-e [%1]");
        } else {
            falhas = kit::nfe::validarLoteNFe(mensagem);
            cStat = QStringLiteral("225");
            texto = QStringLiteral("Rejeicao: Falha no Schema XML do lote de NFe [%1]");
        }
        break;
    case OperacaoSefaz::Evento:
        falhas = servico.tipo == TipoDocumento::MDFe  ? mdfe::validarEvento(mensagem)
                 : servico.tipo == TipoDocumento::CTe ? validarEventoCTe(mensagem)
                                                       : validarEventoNFe(mensagem);
        texto = QStringLiteral("Rejeicao: Falha no schema XML do evento [%1]");
        break;
    default: {
        const QString esquema = esquemaDaMensagem(servico.tipo, servico.operacao);
        if (!esquema.isEmpty())
            falhas = kit::validarEsquema(mensagem, esquema);
        break;
    }
    }
    if (falhas.isEmpty())
        return std::nullopt;
    return Recusa{cStat, motivo(texto.arg(falhas.first().texto()))};
}

} // namespace standin::sefaz::interno
