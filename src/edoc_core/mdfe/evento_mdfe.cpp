/*
 * Reads what a manifest's events need from the database, and turns the authority's event answers
 * and the kit's XML files into plain values for logging or storing. The two openers share one
 * query helper and hand over an open query that the caller owns. The two file routines share the
 * key check and the folder reader, and the check comes first so that a text with a path in it
 * never names a file. Nothing is kept between calls.
 */
#include "edoc_core/mdfe/evento_mdfe.h"

#include "edoc_core/horario_mdfe.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/mdfe/situacao_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/kit/mdfe_xml.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

namespace {

// The key becomes part of a file name, so an empty text, a slash or a dot must fail here. The
// pattern is static and therefore built once.
bool chaveValida(const QString& chave)
{
    static const QRegularExpression formato(QStringLiteral("^[0-9]{44}$"));
    return formato.match(chave).hasMatch();
}

// The SQL text must carry the :ID_MDFE parameter, which is bound before the open. An id that
// matches no row still gives an open query, with no rows.
std::unique_ptr<db::Query> abrir(const QString& texto, double id_mdfe, const QString& conexao)
{
    auto query = std::make_unique<db::Query>(nullptr, conexao);
    query->setSqlText(texto);
    query->paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    query->open();
    return query;
}

} // namespace

QString dataHoraEventoMDFe(const QDateTime& relogioServidor, const QString& fusoHorario, const QString& uf)
{
    return dataHoraDoEstado(relogioServidor, fusoHorario, uf);
}

QString dataHoraEventoMDFe(const QString& fusoHorario, const QString& uf)
{
    return dataHoraDoEstado(fusoHorario, uf);
}

// DATA_CANCELAMENTO may be null, while DATA_CANCELAMENTO_MDFE falls back to SYSDATE. The left join
// keeps the manifest when its state has no row in ESTADO; FUSO is then null.
std::unique_ptr<db::Query> abrirCancelamentoMDFe(double id_mdfe, const QString& conexao)
{
    // The emitter's state gives the zone, as for every other time the manifest carries.
    return abrir(QStringLiteral("SELECT /*PRG#5060*/ M.ID_MDFE, M.NUMERO_MDFE, M.JUSTIFICATIVA_CANCELAMENTO, "
                                "M.DATA_CANCELAMENTO, M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ, "
                                "NVL(M.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_MDFE, M.EMITENTE_UF, "
                                "ES.FUSO_HORARIO FUSO, M.NUMERO_PROTOCOLO PROTOCOLO "
                                "FROM MERVA_FIS.V_MDFE M "
                                "LEFT JOIN MERVA_MAT.ESTADO ES ON ES.UF = M.EMITENTE_UF "
                                "WHERE M.ID_MDFE = :ID_MDFE"),
                 id_mdfe, conexao);
}

// The zone is called FUSO_HORARIO here and FUSO in the cancellation query, and the protocol keeps
// its own column name, so a caller must use the names of the query it opened.
std::unique_ptr<db::Query> abrirEncerramentoMDFe(double id_mdfe, const QString& conexao)
{
    return abrir(QStringLiteral("SELECT /*PRG#5061*/ M.ID_MDFE, M.NUMERO_MDFE, M.DATA_ENCERRAMENTO, M.SITUACAO_MDFE, "
                                "M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ, M.NUMERO_PROTOCOLO, M.EMITENTE_UF_CODIGO_IBGE, "
                                "M.EMITENTE_MUNICIPIO_CODIGO, M.CODIGO_EMPRESA, M.EMITENTE_UF, ES.FUSO_HORARIO "
                                "FROM MERVA_FIS.V_MDFE M "
                                "LEFT JOIN MERVA_MAT.ESTADO ES ON ES.UF = M.EMITENTE_UF "
                                "WHERE M.ID_MDFE = :ID_MDFE"),
                 id_mdfe, conexao);
}

QString linhaRespostaMDFe(const QString& chave, const QString& codigo, const QString& motivo)
{
    // The number is the nine characters from index 25 of the key, leading zeros included:
    // 000000123 there gives "MDFe: 000000123 : Resultado: 135  ..." for code 135.
    return QStringLiteral("MDFe: ") + chave.mid(25, 9) + QStringLiteral(" : Resultado: ") + codigo.trimmed() +
           QStringLiteral("  ") + motivo;
}

RespostaEventoMDFe lerRespostaEventoMDFe(const QString& resposta)
{
    QDomDocument documento;
    // Malformed XML, or a document that declares a DOCTYPE, yields two empty texts, so
    // registrado() is false for it.
    if (!documento.setContent(resposta) || !documento.doctype().name().isEmpty())
        return {};
    QDomElement retorno = documento.documentElement();
    if (retorno.tagName() == QLatin1String("procEventoMDFe"))
        retorno = retorno.firstChildElement(QStringLiteral("retEventoMDFe"));
    // A missing element gives a null QDomElement whose text is empty, so the chain needs no
    // checks: an unexpected root ends as an empty code and reason.
    const QDomElement info = retorno.firstChildElement(QStringLiteral("infEvento"));
    return {info.firstChildElement(QStringLiteral("cStat")).text(), info.firstChildElement(QStringLiteral("xMotivo")).text()};
}

namespace {

// A file the kit left in its XML folder; empty when there is none.
QString lerDaPastaDoKit(kit::IKitMDFe& spdMDFe, const QString& nome, const QString& oQue)
{
    // Folder and name are joined with nothing between them, so the folder has to end with its
    // separator.
    QFile arquivo(spdMDFe.DiretorioXmlDestinatario() + nome);
    if (!arquivo.exists())
        return {};
    if (!arquivo.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Não foi possível ler o XML %1: ").arg(oQue) + arquivo.fileName());
    return QString::fromUtf8(arquivo.readAll());
}

} // namespace

void gravarXMLAutorizadoMDFe(kit::IKitMDFe& spdMDFe, int id_mdfe, const QString& chave, const QString& conexao)
{
    // The key comes from the authority's reply: only a plain key names a file.
    if (!chaveValida(chave))
        return;
    // The send calls this whatever the authority answered, so finding no file is an ordinary
    // outcome. An empty file counts as none and leaves the stored XML alone.
    const QString xml = lerDaPastaDoKit(spdMDFe, chave + QStringLiteral("-mdfe.xml"), QStringLiteral("do MDFe autorizado"));
    if (!xml.isEmpty())
        gravarXMLMDFe(id_mdfe, {xml}, conexao);
}

QString lerXMLEventoMDFe(kit::IKitMDFe& spdMDFe, const QString& tpEvento, const QString& chave, int sequencia)
{
    if (!chaveValida(chave))
        return {};
    return lerDaPastaDoKit(spdMDFe, kit::mdfe::arquivoProcEvento(tpEvento, chave, sequencia),
                           QStringLiteral("do evento do MDFe"));
}
