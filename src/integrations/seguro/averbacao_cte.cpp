#include "integrations/seguro/averbacao_cte.h"

#include "integrations/consultas_erp.h"
#include "integrations/seguro/ATMWebSvr.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/net/xml_tree.h"

#include <QRegularExpression>

namespace seguro {
namespace {

// The reply is text already: a declaration naming another encoding must not steer the reader.
net::XmlElement lerDocumento(const QString& retorno)
{
    static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    QString texto = retorno;
    texto.remove(declaracao);
    return net::parseXml(texto.toUtf8());
}

QString filho(const net::XmlElement* e, QStringView nome)
{
    return e ? e->childText(nome) : QString();
}

void lerDocumentoFiscal(const net::XmlElement* e, TXMLAverbacao& r)
{
    r.NumDoc = filho(e, u"NUMDOC");
    r.SerieDoc = filho(e, u"SERIEDOC");
    r.FilialDoc = filho(e, u"FILIALDOC");
    r.CNPJEmissor = filho(e, u"CNPJEMISSOR");
}

void lerProtocolo(const net::XmlElement* pai, TXMLAverbacao& r)
{
    const net::XmlElement* protocolo = pai ? pai->child(u"PROTOCOLO") : nullptr;
    r.DataAverbacao = filho(protocolo, u"DATA");
    r.HoraAverbacao = filho(protocolo, u"HORA");
    r.ProtocoloAverbacao = filho(protocolo, u"PROTOCOLONUMERO");
}

} // namespace

TEnvioAverbacao CarregarDadosAverbacao(double idCte)
{
    const auto q = integracoes::abrirConsulta(
        QStringLiteral("SELECT /*PRG#6142*/ C.ARQUIVO_CTE, C.XML_CANCELAMENTO, S.UTILIZA_WEB_SERVICE, S.CODIGO_ATM, "
                       "S.USUARIO_WEB_SERVICE, S.SENHA_WEB_SERVICE FROM MERVA_FIS.CTE C "
                       "JOIN MERVA_FIS.CTE_SEGURO CS ON CS.ID_CTE = C.ID_CTE "
                       "JOIN MERVA_FIS.SEGURADORA S ON S.ID_SEGURADORA = CS.ID_SEGURADORA "
                       "WHERE C.ID_CTE = :id_cte AND C.TIPO_CTE = 0 AND CS.RESPONSAVEL_SEGURO = 4 "
                       "AND NVL(CS.SITUACAO_AVERBACAO, 'P') <> 'C' ORDER BY CS.ID_CTE_SEGURO"),
        {{QStringLiteral("id_cte"), idCte}});
    TEnvioAverbacao dados;
    if (q->isEmpty())
        return dados;
    const auto texto = [&](const char* coluna) { return q->fieldByName(QLatin1String(coluna)).asString(); };
    dados.utilizaWebService = q->fieldByName(QStringLiteral("UTILIZA_WEB_SERVICE")).asInteger() == 1;
    dados.usuario = texto("USUARIO_WEB_SERVICE");
    dados.senha = texto("SENHA_WEB_SERVICE");
    dados.codAtm = texto("CODIGO_ATM");
    dados.xmlCte = texto("ARQUIVO_CTE");
    dados.xmlCteCancel = texto("XML_CANCELAMENTO");
    dados.retorno = dados.utilizaWebService ? 1 : 0;
    return dados;
}

TXMLAverbacao LerRetornoAverbacao(const QString& retorno)
{
    TXMLAverbacao r;
    const QString maiusculo = retorno.toUpper();
    r.tipoRetorno = maiusculo.contains(QLatin1String("<AVERBADO>")) ? TTipoRetorno::trAverbado
                    : maiusculo.contains(QLatin1String("<TESTE>"))  ? TTipoRetorno::trTeste
                                                                    : TTipoRetorno::trErroAverbacao;
    r.XML = retorno;
    const net::XmlElement raiz = lerDocumento(retorno);
    if (r.tipoRetorno != TTipoRetorno::trErroAverbacao) {
        const net::XmlElement* aceite =
            raiz.child(r.tipoRetorno == TTipoRetorno::trAverbado ? u"AVERBADO" : u"TESTE");
        if (!aceite) {
            // The marker without its element: nothing to show as endorsed.
            r.tipoRetorno = TTipoRetorno::trErroAverbacao;
            return r;
        }
        lerDocumentoFiscal(aceite, r);
        lerProtocolo(aceite, r);
        return r;
    }
    const net::XmlElement* erro = raiz.child(u"ERRO");
    lerDocumentoFiscal(erro, r);
    const net::XmlElement* detalhe = erro ? erro->child(u"ERRODETALHE") : nullptr;
    r.CodigoErro = filho(detalhe, u"CODIGO");
    r.ValorEnviado = filho(detalhe, u"VALORENVIADO");
    r.ValorEsperado = filho(detalhe, u"VALORESPERADO");
    r.Limite = filho(detalhe, u"LIMITE");
    r.DescCompletaErro = filho(detalhe, u"DESCCOMPLETA");
    if (r.CodigoErro == QLatin1String("001")) {
        // Already endorsed: the endorsement stands under its first protocol.
        lerProtocolo(detalhe, r);
        r.tipoRetorno = TTipoRetorno::trAverbado;
    }
    return r;
}

TXMLAverbacao AverbarCTe(int tipo, double idCte)
{
    TXMLAverbacao r;
    const TEnvioAverbacao dados = CarregarDadosAverbacao(idCte);
    if (!dados.utilizaWebService) {
        r.tipoRetorno = dados.retorno == -1 ? TTipoRetorno::trNaoPossuiSeguradora : TTipoRetorno::trNaoUtilizaWebService;
        return r;
    }
    const auto proxy = GetATMWebSvrPortType(false);
    return LerRetornoAverbacao(
        proxy->averbaCTe20(dados.usuario, dados.senha, dados.codAtm, tipo == 1 ? dados.xmlCteCancel : dados.xmlCte));
}

} // namespace seguro
