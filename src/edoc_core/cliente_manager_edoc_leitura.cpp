// How the fiscal-document server's consult replies become result records.

#include "edoc_core/cliente_manager_edoc.h"

#include "edoc_core/interpretacao_retorno.h"

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "edoc_core/avisos_usuario.h"

namespace {

// Takes the fields of a delimited text one by one; once no delimiter follows, the field is the
// rest of the text and every later one is empty.
class Cortador
{
public:
    Cortador(const QString& texto, const QString& delimitador) : m_resto(texto), m_delimitador(delimitador) {}

    // With ";" as delimiter, "A;B;C" gives A, B and C, then empty fields; after two calls resto()
    // holds "C".
    QString proximo()
    {
        if (m_acabou)
            return {};
        // An empty delimiter would be found at position 0 every time and never move the text on,
        // so it counts as not found and the whole text is one field.
        const qsizetype i = m_delimitador.isEmpty() ? -1 : m_resto.indexOf(m_delimitador);
        if (i < 0) {
            m_acabou = true;
            return std::exchange(m_resto, QString());
        }
        QString campo = m_resto.left(i);
        m_resto = m_resto.mid(i + m_delimitador.size());
        return campo;
    }
    // What follows the last delimiter taken.
    const QString& resto() const { return m_resto; }

private:
    QString m_resto;
    QString m_delimitador;
    bool m_acabou = false;
};

// Letter case is ignored but accents are not, so a caller lists both spellings of a word that may
// come with or without them.
bool contemAlgum(const QString& texto, std::initializer_list<const char*> partes)
{
    for (const char* parte : partes)
        if (texto.contains(QString::fromUtf8(parte), Qt::CaseInsensitive))
            return true;
    return false;
}

// Fields 1 to 12, in the order both consult layouts share; the key's check digit with the key.
void lerCamposConsulta(Cortador& campos, TRetornoManager& r)
{
    // The fields go by position alone: consultarNFePorChave requests its columns in this same
    // order, so the two lists have to change together. A text that ends early leaves the remaining
    // members empty.
    r.protocolo = campos.proximo();
    r.chaveAcesso = campos.proximo();
    r.digitoChaveAcesso = r.chaveAcesso.right(1);
    r.codigoRetorno = campos.proximo();
    r.descricaoRetorno = campos.proximo();
    r.situacao = campos.proximo();
    r.eMailEnviado = campos.proximo();
    r.destinatariosEmail = campos.proximo();
    r.dataCancelamento = campos.proximo();
    r.dataAutorizacao = campos.proximo();
    r.numero_documento = campos.proximo();
    r.serie_documento = campos.proximo();
    r.protocoloCancelamento = campos.proximo();
}

QString chaveMaiuscula(const QString& texto)
{
    return maiusculasAscii(texto).trimmed();
}

} // namespace

// Needs the server's own status word in situacao and EPEC already set. The word picks a letter,
// then certain reasons override it: REJEITADA with AUTORIZADO in the reason gives P, REJEITADA
// alone gives D, and REJEITADA with DUPLICIDADE starts as D and ends as P.
QString mapearSituacaoManager(const TRetornoManager& r, edoc::TipoPagina pagina)
{
    const QString w = chaveMaiuscula(r.situacao);
    const QString m = maiusculasAscii(r.descricaoRetorno);
    const bool confirmado = m.contains(QLatin1String("AUTORIZADO")) || r.EPEC;
    // A word that no branch takes passes through as it came, such as RECEBIDA without confirmation
    // or INUTILIZADA with it.
    QString letra = r.situacao;
    if (w == QLatin1String("ENCERRADA"))
        letra = QStringLiteral("E");
    else if (w == QLatin1String("AUTORIZADA"))
        letra = QStringLiteral("A");
    else if (w == QLatin1String("CANCELADA"))
        letra = QStringLiteral("C");
    else if (w == QLatin1String("DENEGADA"))
        letra = QStringLiteral("G");
    else if ((w == QLatin1String("REJEITADA") || w == QLatin1String("INUTILIZADA")) && !confirmado)
        letra = QStringLiteral("D");
    else if ((w == QLatin1String("REJEITADA") || w == QLatin1String("RECEBIDA")) && confirmado)
        letra = QStringLiteral("P");

    // These reasons win over any letter chosen above, even A or C; the date one counts only on the
    // MDFe page.
    if (m.contains(QLatin1String("INDEVIDO")) || m.contains(QLatin1String("EXISTE CT-E JA AUTORIZADO")) ||
        m.contains(QLatin1String("LOTE EM PROCESSAMENTO")) || m.contains(QLatin1String("DUPLICIDADE")) ||
        (m.contains(QLatin1String("POSTERIOR A DATA/HORA")) && pagina == edoc::TipoPagina::MDFe))
        letra = QStringLiteral("P");
    return letra;
}

// Unlike mapearSituacaoManager it has no E and no test for a confirmed authorisation, so REJEITADA
// is D unless the reason turns it into P.
QString mapearSituacaoPDV(const QString& situacao, const QString& motivo)
{
    const QString w = chaveMaiuscula(situacao);
    QString letra = situacao;
    if (w == QLatin1String("AUTORIZADA"))
        letra = QStringLiteral("A");
    else if (w == QLatin1String("CANCELADA"))
        letra = QStringLiteral("C");
    else if (w == QLatin1String("DENEGADA"))
        letra = QStringLiteral("G");
    else if (w == QLatin1String("REJEITADA") || w == QLatin1String("INUTILIZADA"))
        letra = QStringLiteral("D");

    // A reason in this list gives P whatever the status word was. NULL in the reason is weaker and
    // leaves A, C and G alone: REJEITADA with NULL becomes P, AUTORIZADA with NULL stays A.
    if (contemAlgum(motivo, {"INDEVIDO", "EXISTE NFe JA AUTORIZADO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE",
                             "INVALIDCONTENTTYPE", "OPERATION TIMED OUT", "NAO CONSTA NA BASE DE DADOS DA SEFAZ",
                             "NÃO CONSTA NA BASE DE DADOS DA SEFAZ", "ENVIADA", "ENVIADO"}))
        letra = QStringLiteral("P");
    else if (motivo.contains(QLatin1String("NULL"), Qt::CaseInsensitive) && letra != QLatin1String("A") &&
             letra != QLatin1String("C") && letra != QLatin1String("G"))
        letra = QStringLiteral("P");
    return letra;
}

// Cuts the line, derives the key's parts and only then maps the status, as each step reads what
// the one before filled. A blank line is no error and leaves just id_documento; on a failure r
// keeps what was read so far.
void ClienteManagerEdoc::lerRetornoConsultaManager(const QString& linha, TRetornoManager& r, double id,
                                                   edoc::TipoPagina pagina) const
{
    r = TRetornoManager();
    r.id_documento = id;
    try {
        if (linha.trimmed().isEmpty())
            return;
        if (m_delimitador.isEmpty() || !linha.contains(m_delimitador))
            throw platform::Error(QStringLiteral("A resposta do Manager eDoc não tem campos separados por \"%1\": %2")
                                      .arg(m_delimitador, linha.left(120)));
        // Looked for in the whole line before it is cut, with blanks on both sides so that the
        // same letters inside a longer word do not count.
        const bool marcaEpec = linha.contains(QLatin1String(" EPEC "));
        Cortador campos(linha, m_delimitador);
        lerCamposConsulta(campos, r);
        // Positions count from 0, so these are the key's 35th character and its 21st and 22nd; a
        // shorter key gives empty text, not an error.
        r.formaEmissao = r.chaveAcesso.mid(34, 1);
        r.modeloDocumento = r.chaveAcesso.mid(20, 2);
        r.EPEC = r.modeloDocumento == QLatin1String("55") && (marcaEpec || r.formaEmissao == QLatin1String("4"));
        // After the twelve shared fields an MDFe line has two closing fields, while the other
        // pages may have XML. That XML is taken from resto() in one piece, as it may hold the
        // delimiter itself.
        if (pagina == edoc::TipoPagina::MDFe) {
            r.dataEncerramento = campos.proximo();
            r.protocoloEncerramento = campos.proximo();
        } else if (!campos.resto().trimmed().isEmpty()) {
            const bool cte = pagina == edoc::TipoPagina::CTe || pagina == edoc::TipoPagina::Viagem;
            r.xmlDestinatario =
                extrairXmlProc(campos.resto(), cte ? QStringLiteral("</cteProc>") : QStringLiteral("</nfeProc>"));
        }
        r.situacao = mapearSituacaoManager(r, pagina);
        if (!r.situacao.isEmpty())
            r.descricaoSituacao = pagina == edoc::TipoPagina::NFSe ? r.situacao : buscarDescricaoSituacao(r.situacao);
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! "
                                             "Verifique! \r") +
                              platform::messageOf(e));
    }
}

void ClienteManagerEdoc::consultarNFePorChave(const QString& chave, TRetornoManager& resultado, double id,
                                              edoc::TipoPagina pagina)
{
    const QString resposta =
        get(QStringLiteral("/ManagerAPIWeb/nfe/consulta"),
            {{QStringLiteral("limite"), QStringLiteral("1")},
             {QStringLiteral("Campos"), QStringLiteral("nprotenvio,chave,cstat,motivo,situacao,envemail,email,"
                                                       "dtCancelamento,dtAutorizacao,numero,serie,nprotcanc")},
             {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}});
    QString linha = resposta;
    // Line ends would otherwise stick to the last field requested, nprotcanc.
    while (linha.endsWith(QLatin1Char('\n')) || linha.endsWith(QLatin1Char('\r')))
        linha.chop(1);
    try {
        lerRetornoConsultaManager(linha, resultado, id, pagina);
    } catch (const platform::Error& e) {
        throw platform::Error(e.message() + QStringLiteral(" (/ManagerAPIWeb/nfe/consulta da chave %1)").arg(chave));
    }
}

// Builds the record from the line at hand or from a new consult by key. Errors of
// lerRetornoConsultaManager arrive already wrapped, so their text carries both warnings, this
// method's first.
TRetornoManager ClienteManagerEdoc::montarRetornoManager(int id, const QString& chave, const QString& linha,
                                                         const QString& modo, bool consultarPorChave,
                                                         edoc::TipoPagina pagina,
                                                         const ConsultaPorChave& consultaDaPagina)
{
    try {
        const bool contingencia = contingenciaConfirmada(modo, linha);
        TRetornoManager resultado;
        if (consultarPorChave) {
            // These pages need a consult of their own, handed in by the caller; any other page,
            // NFSe included, goes to the NFe one.
            const bool paginaPropria =
                pagina == edoc::TipoPagina::MDFe || pagina == edoc::TipoPagina::CTe || pagina == edoc::TipoPagina::Viagem;
            if (paginaPropria && !consultaDaPagina)
                throw platform::Error(QStringLiteral("Consulta por chave não disponível nesta página."));
            if (paginaPropria)
                resultado = consultaDaPagina(chave, id);
            else
                consultarNFePorChave(chave, resultado, id, pagina);
        } else {
            lerRetornoConsultaManager(linha, resultado, id, pagina);
        }
        resultado.id_documento = id;
        marcarContingencia(resultado, modo, contingencia, QStringLiteral("\r"));
        return resultado;
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! "
                                             "Verifique! \r") +
                              platform::messageOf(e));
    }
}

QString ClienteManagerEdoc::buscarDescricaoSituacao(const QString& letra)
{
    return descricaoSituacaoNFe(letra);
}

// More lenient than lerRetornoConsultaManager: a text without the delimiter is no error and lands
// whole in protocolo. What follows the twelfth field is kept uncut as the XML, and the key's model
// and emission form are not derived.
void ClienteManagerEdoc::interpretarRetornoPDV(const QString& retorno, TRetornoManager& r, double id) const
{
    r = TRetornoManager();
    r.id_documento = id;
    Cortador campos(retorno, m_delimitador);
    lerCamposConsulta(campos, r);
    if (!campos.resto().trimmed().isEmpty())
        r.xmlDestinatario = campos.resto();
    r.situacao = mapearSituacaoPDV(r.situacao, r.descricaoRetorno);
    if (r.situacao.isEmpty())
        return;
    try {
        db::Query q(nullptr, aliasConexaoPDV());
        q.setSqlText(QStringLiteral("SELECT /*PRG#5162*/ SUBSTR(MERVA_PDV.DESCRICAO_SITUACAO(:SITUACAO), 1, 100) "
                                    "DESCRICAO FROM DUAL"));
        q.paramByName(QStringLiteral("SITUACAO")).setAsString(r.situacao);
        q.open();
        r.descricaoSituacao = q.isEmpty() ? QString() : q.fields(0).asString();
    } catch (const std::exception& e) {
        // The description is an extra: if its query fails the user is warned and the record keeps
        // its letter, with no exception to the caller.
        r.descricaoSituacao.clear();
        avisosUsuario().aviso(QStringLiteral("Ocorreu o seguinte erro ao buscar a situação da NFCe:") + platform::messageOf(e));
    }
}
