// Consulting, cancelling, discarding, disabling, printing, e-mailing and the XML of a
// point-of-sale coupon.

#include "edoc_core/pdv/ponto_venda.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/exibir_log.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <optional>

namespace {

const QString kTracoPDV = QString(40, QLatin1Char('-'));

QString caminho(TTipoEnvioNFCe tipo, const char* operacao)
{
    return QStringLiteral("/ManagerAPIWeb/%1/%2").arg(caminhoPDV(tipo), QLatin1String(operacao));
}

QString arquivoTemporario(const QString& nome)
{
    return platform::privateTempFile(nome);
}

} // namespace

TRetornoManager PontoVendaEdoc::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, IExibirLog* mmFita,
                                              TTipoEnvioNFCe TipoEnvio)
{
    linha(mmFita, kTracoPDV);
    linha(mmFita, QStringLiteral("Consultando NFCe..."));
    linha(mmFita, QStringLiteral("   Aguardando retorno da SEFAZ..."));
    const TRetornoManager r = consultarDocumentoPDV(chave_Acesso, TipoEnvio, id_Cupom);
    linha(mmFita, QStringLiteral("   ") + r.descricaoRetorno);
    linha(mmFita, QStringLiteral("Término da Consulta."));
    linha(mmFita, kTracoPDV);
    return r;
}

void PontoVendaEdoc::CancelarNFCe(double id_Cupom, const QString& /*chave_Acesso*/, const QString& Justificativa,
                                  IExibirLog* mmFita, const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    const QString tipo = nomePDV(TipoEnvio);
    linha(mmFita, kTracoPDV);
    linha(mmFita, QStringLiteral("Cancelando %1...").arg(tipo));
    const auto fim = qScopeGuard([&] { linha(mmFita, kTracoPDV); });

    db::Query cupom(nullptr, aliasConexaoPDV());
    cupom.setSqlText(QStringLiteral("SELECT /*PRG#5165*/ CANCELAMENTO_DATA, SITUACAO, CANCELAMENTO_MOTIVO, NUMERO_CUPOM, "
                                    "DATA_EMISSAO, CHAVE_ACESSO, ID_CUPOM FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"));
    cupom.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(id_Cupom);
    cupom.open();
    if (cupom.isEmpty() || cupom.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A")) {
        avisosUsuario().aviso(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor "
                                             "eletrônica na situação \"Autorizada\"!"));
        return;
    }
    const QString chave = cupom.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
    db::Database* conexao = db::Database::find(aliasConexaoPDV());
    try {
        std::optional<db::Transaction> transacao;
        if (conexao)
            transacao.emplace(*conexao);
        const bool propria = transacao && transacao->owns();
        if (caixaFechado(id_Cupom))
            throw platform::Error(QStringLiteral("Fechamento de caixa já realizado."));

        // The caller's own transaction is never committed nor rolled back here: inside it the
        // cancellation is written only once the server confirmed it, so a refusal leaves nothing to
        // undo; in a transaction of our own it is written first and undone on a refusal.
        const auto registrar = [&] {
            db::Query registro(nullptr, aliasConexaoPDV());
            registro.setSqlText(QStringLiteral(
                "BEGIN UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'C', CANCELAMENTO_DATA = SYSDATE, "
                "CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_USER = :USUARIO, SITUACAO_WS_OFFLINE = 'P' "
                "WHERE ID_CUPOM = :ID_CUPOM; "
                "UPDATE MERVA_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0 WHERE ID_CUPOM = :ID_CUPOM "
                "AND EXISTS (SELECT 1 FROM MERVA_PDV.FORMA_PAGAMENTO F WHERE F.ATIVO = 1 "
                "AND F.CODIGO_FORMA_PGTO_SEFAZ = '05'); END;"));
            registro.paramByName(QStringLiteral("MOTIVO")).setAsString(Justificativa);
            registro.paramByName(QStringLiteral("USUARIO")).setAsString(UserName);
            registro.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(id_Cupom);
            registro.execSql();
        };
        if (propria)
            registrar();

        // The justification is a field of its own, encoded: it cannot add fields to the request.
        const QString resposta = m_cliente.postCampos(caminho(TipoEnvio, "cancela"),
                                                      {{QStringLiteral("ChaveNota"), chave},
                                                       {QStringLiteral("Justificativa"), Justificativa},
                                                       {QStringLiteral("CNPJ"), m_cliente.cnpj()},
                                                       {QStringLiteral("Grupo"), m_cliente.grupo()}});
        m_cliente.validaException(resposta);
        const QStringList campos = separarCampos(resposta.trimmed(), m_cliente.delimitador());
        const QString descricao = campos.mid(2).join(m_cliente.delimitador());
        const TRetornoManager consulta = consultarDocumentoPDV(chave, TipoEnvio, id_Cupom);
        if (consulta.situacao == QLatin1String("C")) {
            if (!propria)
                registrar();
            db::Query protocolo(nullptr, aliasConexaoPDV());
            protocolo.setSqlText(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET CANCELAMENTO_PROTOCOLO = :PROTOCOLO "
                                                "WHERE ID_CUPOM = :ID_CUPOM"));
            protocolo.paramByName(QStringLiteral("PROTOCOLO")).setAsString(consulta.protocoloCancelamento.isEmpty()
                                                                               ? campos.value(0)
                                                                               : consulta.protocoloCancelamento);
            protocolo.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(id_Cupom);
            protocolo.execSql();
            linha(mmFita, QStringLiteral("   Evento Registrado e Vinculado a %1!").arg(tipo), true, true);
            if (transacao)
                transacao->commit();
        } else {
            linha(mmFita, QStringLiteral("   ") + descricao, true, false);
            if (transacao)
                transacao->rollback();
        }
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        avisosUsuario().erro(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + mensagem);
        linha(mmFita, QStringLiteral("   ") + mensagem, true, false);
        throw platform::Abort();
    }
}

void PontoVendaEdoc::DescartarNFCe(double /*id_cupom*/, const QString& chave_Acesso, IExibirLog* mmFita,
                                   TTipoEnvioNFCe TipoEnvio)
{
    linha(mmFita, kTracoPDV);
    linha(mmFita, QStringLiteral("   Descartando %1...").arg(nomePDV(TipoEnvio)));
    QString resposta;
    try {
        resposta = m_cliente.postCampos(caminho(TipoEnvio, "descarta"), {{QStringLiteral("chaveNota"), chave_Acesso}});
        m_cliente.validaException(resposta);
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao descartar no Manager e-Doc! ") + platform::messageOf(e));
    }
    linha(mmFita, QStringLiteral("   ") + resposta);
    linha(mmFita, kTracoPDV);
}

TRetornoManager PontoVendaEdoc::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                               const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio)
{
    db::Query data(nullptr, aliasConexaoPDV());
    data.setSqlText(QStringLiteral("SELECT TO_CHAR(SYSDATE, 'YY') FROM DUAL"));
    data.open();
    const QString resposta = m_cliente.postCampos(caminho(TipoEnvio, "inutiliza"),
                                                  {{QStringLiteral("Ano"), data.fields(0).asString()},
                                                   {QStringLiteral("Serie"), Serie},
                                                   {QStringLiteral("NFIni"), NotaIni},
                                                   {QStringLiteral("NFFin"), NotaFin},
                                                   {QStringLiteral("CNPJ"), m_cliente.cnpj()},
                                                   {QStringLiteral("Justificativa"), motivo}});
    TRetornoManager r;
    const QStringList campos = separarCampos(resposta.trimmed(), m_cliente.delimitador());
    r.protocolo = campos.value(0);
    r.codigoRetorno = campos.value(1);
    r.descricaoRetorno = campos.mid(2).join(m_cliente.delimitador());
    r.retorno_completo = resposta;
    if (MostrarExcecao)
        m_cliente.validarRejeicaoPDV(resposta);
    return r;
}

QString PontoVendaEdoc::ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso,
                                                    TTipoEnvioNFCe TipoEnvio, const QString& TipoImpressao)
{
    if (chave_acesso.trimmed().isEmpty())
        return {};
    const QString arquivo = arquivoTemporario(chave_acesso + QStringLiteral(".pdf"));
    if (TipoEnvio == TTipoEnvioNFCe::TeNFE) {
        const QString endereco = m_cliente.get(caminho(TipoEnvio, "imprime"), {{QStringLiteral("chavenota"), chave_acesso},
                                                                               {QStringLiteral("url"), QStringLiteral("1")},
                                                                               {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}});
        m_cliente.validaException(endereco);
        m_cliente.baixarArquivo(endereco.trimmed(), arquivo, true);
        AbreArquivo(arquivo);
        return {};
    }
    db::Query pdv(nullptr, aliasConexaoPDV());
    pdv.setSqlText(QStringLiteral("SELECT /*PRG#5165*/ PDV.FORMA_IMPRESSAO, PDV.NFCE_IMPRESSORA FROM MERVA_PDV.CUPOM C "
                                  "JOIN MERVA_PDV.PDV PDV ON PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV "
                                  "WHERE C.ID_CUPOM = :ID_CUPOM"));
    pdv.paramByName(QStringLiteral("ID_CUPOM")).setAsString(ID_CUPOM);
    pdv.open();
    const QString forma = pdv.isEmpty() ? QString() : pdv.fieldByName(QStringLiteral("FORMA_IMPRESSAO")).asString();
    const QString impressora = pdv.isEmpty() ? QString() : pdv.fieldByName(QStringLiteral("NFCE_IMPRESSORA")).asString();
    const bool reimpressao = TipoImpressao == QLatin1String("R");
    if (forma == QLatin1String("E") && reimpressao) {
        net::FormFields campos{{QStringLiteral("ChaveNota"), chave_acesso},
                               {QStringLiteral("Url"), QStringLiteral("0")},
                               {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")}};
        if (!impressora.trimmed().isEmpty())
            campos.append({QStringLiteral("Impressora"), impressora});
        campos.append({QStringLiteral("quantidade"), QStringLiteral("1")});
        campos.append({QStringLiteral("TextoLivre"), QStringLiteral("SEGUNDA VIA")});
        return m_cliente.get(caminho(TipoEnvio, "imprime"), campos);
    }
    if (forma == QLatin1String("L")) {
        net::FormFields campos{{QStringLiteral("chavenota"), chave_acesso}, {QStringLiteral("url"), QStringLiteral("1")}};
        if (reimpressao)
            campos.append({QStringLiteral("TextoLivre"), QStringLiteral("SEGUNDA VIA")});
        const QString endereco = m_cliente.get(caminho(TipoEnvio, "imprime"), campos);
        m_cliente.validaException(endereco);
        m_cliente.baixarArquivo(endereco.trimmed(), arquivo, true);
        ImprimeArquivo(arquivo);
        return {};
    }
    if (forma == QLatin1String("P") && reimpressao)
        return m_cliente.postCampos(QStringLiteral("/ManagerAPIWeb/printmanager"),
                                    {{QStringLiteral("chave"), chave_acesso},
                                     {QStringLiteral("Visao"), QStringLiteral("TspdNFCe")},
                                     {QStringLiteral("sincronizadopm"), QStringLiteral("0")},
                                     {QStringLiteral("cnpj"), m_cliente.cnpj()},
                                     {QStringLiteral("grupo"), m_cliente.grupo()}});
    return {};
}

void PontoVendaEdoc::ImprimirNFCe(const QString& chave_acesso, IExibirLog* /*mmFita*/)
{
    db::Query cupom(nullptr, aliasConexaoPDV());
    cupom.setSqlText(QStringLiteral("SELECT ID_CUPOM FROM MERVA_PDV.CUPOM WHERE CHAVE_ACESSO = :CHAVE"));
    cupom.paramByName(QStringLiteral("CHAVE")).setAsString(chave_acesso);
    cupom.open();
    ImprimirNFe_NFCeManagerEdoc(cupom.isEmpty() ? QString() : cupom.fields(0).asString(), chave_acesso,
                                TTipoEnvioNFCe::TeNFCE, QStringLiteral("R"));
}

void PontoVendaEdoc::PreviewNFCe(const QString& chave_acesso, IExibirLog* mmFita)
{
    linha(mmFita, kTracoPDV);
    linha(mmFita, QStringLiteral("  Gerando PDF..."));
    // The NF-e case downloads the PDF and opens it.
    ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, TTipoEnvioNFCe::TeNFE, QStringLiteral("I"));
    linha(mmFita, kTracoPDV);
}

void PontoVendaEdoc::EnviarEmailNFCe(double /*idCupom*/, const QString& Emails, const QString& Chave_Acesso,
                                     IExibirLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    if (Emails.trimmed().isEmpty())
        return;
    linha(mmFita, kTracoPDV);
    linha(mmFita, QStringLiteral("Enviando e-mail..."));
    const QString resposta = m_cliente.postBlocoCodificado(
        caminho(TipoEnvio, "email"), {QStringLiteral("EmailDestinatario=") + Emails, QStringLiteral("ChaveNota=") + Chave_Acesso});
    const auto fim = qScopeGuard([&] {
        linha(mmFita, QStringLiteral("   ") + resposta);
        linha(mmFita, QStringLiteral("   E-mail enviado para: ") + Emails);
        linha(mmFita, kTracoPDV);
    });
    m_cliente.validaException(resposta);
}

void PontoVendaEdoc::RecuperarXMLNFCe(const QString& chave_acesso, IExibirLog* mmFita, double id_Cupom,
                                      TTipoEnvioNFCe TipoEnvio)
{
    if (chave_acesso.trimmed().isEmpty())
        return;
    linha(mmFita, kTracoPDV);
    linha(mmFita, QStringLiteral("Recuperando o xml..."));
    const auto fim = qScopeGuard([&] { linha(mmFita, kTracoPDV); });
    const bool nfe = TipoEnvio == TTipoEnvioNFCe::TeNFE;
    const QString resposta = m_cliente.get(caminho(TipoEnvio, "consulta"),
                                           {{QStringLiteral("Campos"), QStringLiteral("xmldestinatario")},
                                            {QStringLiteral("Visao"), nfe ? QStringLiteral("TspdNFe") : QStringLiteral("TspdNFCe")},
                                            {QStringLiteral("Filtro"), QStringLiteral("chave=%1 and situacao=AUTORIZADA").arg(chave_acesso)},
                                            {QStringLiteral("Limite"), QStringLiteral("100")},
                                            {QStringLiteral("Inicio"), QStringLiteral("0")},
                                            {QStringLiteral("Ordem"), QStringLiteral("handle desc")}});
    m_cliente.validaException(resposta);
    const QString xml = limparCDATA(resposta.split(QLatin1Char('\n')).value(0).trimmed());
    if (xml.trimmed().isEmpty()) {
        linha(mmFita, QStringLiteral("  Não foi possível recuperar o xml."));
        return;
    }
    const QString arquivo = arquivoTemporario(chave_acesso + QStringLiteral(".xml"));
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate) || saida.write(xml.toUtf8()) < 0)
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(arquivo));
    saida.close();
    linha(mmFita, QStringLiteral("   Arquivo xml gerado em: ") + arquivo);
    if (avisosUsuario().pergunta(QStringLiteral("Deseja visualizar o arquivo XML referente ao cupom nº %1?")
                                     .arg(qint64(id_Cupom))))
        AbreArquivo(arquivo);
}
