/*
 * Prepares the data of MDF-e events and stores the XML of authorised manifests. Event times are
 * built by parsing zone offsets into seconds and moving the server's clock from the session's zone
 * to the requested one. The cancellation and closing queries go through one helper and are handed
 * to the caller already open.
 */
#include "edoc_core/evento_mdfe.h"

#include "edoc_core/leitura_retorno.h"
#include "edoc_core/situacao_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

bool chaveValida(const QString& chave)
{
    static const QRegularExpression formato(QStringLiteral("^[0-9]{44}$"));
    return formato.match(chave).hasMatch();
}

// Returns the query open and owned by the caller. The text must contain the ID_MDFE parameter; an
// unknown id gives an empty result, not a null pointer.
std::unique_ptr<db::Query> abrir(const QString& texto, double id_mdfe, const QString& conexao)
{
    auto query = std::make_unique<db::Query>(nullptr, conexao);
    query->setSqlText(texto);
    query->paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    query->open();
    return query;
}

} // namespace

// Turns "-03:00" into 3 * 3600 + 0 * 60 = 10800, then -10800 for the sign. Anything not shaped
// like that, such as a region name or an empty text, gives no value.
std::optional<int> segundosDoFuso(const QString& fuso)
{
    static const QRegularExpression formato(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = formato.match(fuso.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int segundos = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
    return m.captured(1) == QLatin1String("-") ? -segundos : segundos;
}

// With a session at -03:00 and a target of -04:00, a server clock of 14:00 is written as 13:00
// with -04:00: the same instant.
QString dataHoraEventoMDFe(const QDateTime& servidor, const QString& fusoSessao, const QString& fuso)
{
    const std::optional<int> sessao = segundosDoFuso(fusoSessao);
    const std::optional<int> destino = segundosDoFuso(fuso);
    // Without both offsets no shift is possible, so the clock keeps the session's own zone text
    // rather than being labelled with another zone.
    if (!sessao || !destino)
        return formatarDataHoraEvento(fusoSessao.trimmed(), servidor);
    // The server's clock is read in the session's zone; the instant is written in the other.
    const QDateTime instante(servidor.date(), servidor.time(), QTimeZone(*sessao));
    return formatarDataHoraEvento(fuso.trimmed(), instante.toOffsetFromUtc(*destino));
}

QString dataHoraEventoMDFe(const QString& fuso)
{
    db::Query sessao;
    sessao.setSqlText(QStringLiteral("SELECT SESSIONTIMEZONE FUSO FROM DUAL"));
    sessao.open();
    return dataHoraEventoMDFe(BuscaDataHoraServidor(), sessao.fields(0).asString(), fuso);
}

// DATA_CANCELAMENTO_MDFE falls back to the current date, while DATA_CANCELAMENTO stays null until
// one is recorded. The outer join keeps the manifest when its company's state has no row; FUSO is
// then null.
std::unique_ptr<db::Query> abrirCancelamentoMDFe(double id_mdfe, const QString& conexao)
{
    return abrir(QStringLiteral("SELECT /*PRG#5060*/ M.ID_MDFE, M.JUSTIFICATIVA_CANCELAMENTO, M.DATA_CANCELAMENTO, "
                                "M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ, "
                                "NVL(M.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_MDFE, ES.FUSO_HORARIO FUSO, "
                                "M.NUMERO_PROTOCOLO PROTOCOLO "
                                "FROM MERVA_FIS.V_MDFE M "
                                "JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
                                "LEFT JOIN MERVA_MAT.ESTADO ES ON ES.UF = E.UF "
                                "WHERE M.ID_MDFE = :ID_MDFE"),
                 id_mdfe, conexao);
}

// Unlike the cancellation query, the zone follows the issuer's state and is named FUSO_HORARIO,
// and the protocol keeps its column name.
std::unique_ptr<db::Query> abrirEncerramentoMDFe(double id_mdfe, const QString& conexao)
{
    return abrir(QStringLiteral("SELECT /*PRG#5061*/ M.ID_MDFE, M.DATA_ENCERRAMENTO, M.SITUACAO_MDFE, M.CHAVE_ACESSO, "
                                "M.EMITENTE_CNPJ CNPJ, M.NUMERO_PROTOCOLO, M.EMITENTE_UF_CODIGO_IBGE, "
                                "M.EMITENTE_MUNICIPIO_CODIGO, M.CODIGO_EMPRESA, ES.FUSO_HORARIO "
                                "FROM MERVA_FIS.V_MDFE M "
                                "LEFT JOIN MERVA_MAT.ESTADO ES ON ES.UF = M.EMITENTE_UF "
                                "WHERE M.ID_MDFE = :ID_MDFE"),
                 id_mdfe, conexao);
}

// The send calls this whatever the answer was, so a missing file is a normal outcome and returns
// quietly.
void gravarXMLAutorizadoMDFe(kit::IKitMDFe& spdMDFe, int id_mdfe, const QString& chave, const QString& conexao)
{
    // The key comes from the authority's reply: only a plain key names a file.
    if (!chaveValida(chave))
        return;
    // The parts are joined without a separator, so the folder must come with its trailing one.
    QFile arquivo(spdMDFe.DiretorioXmlDestinatario() + chave + QStringLiteral("-mdfe.xml"));
    if (!arquivo.exists())
        return;
    // A file that exists but cannot be opened is an error. After a fresh transmission, the send
    // has not yet stored the new state when this throws.
    if (!arquivo.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Não foi possível ler o XML do MDFe autorizado: ") + arquivo.fileName());
    gravarXMLMDFe(id_mdfe, {QString::fromUtf8(arquivo.readAll())}, conexao);
}
