#include "standin/services/manager_edoc/manager_edoc_emissao.h"

#include "platform/core/error.h"
#include "platform/kit/cte_xml.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/kit.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/nfe_xml.h"
#include "platform/kit/tx2_texto.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/sefaz/configuracao_kit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace standin::manager {
namespace {

const QString kRecusaTx2 = QStringLiteral("EspdManTx2Exception");
const QString kRecusaSchema = QStringLiteral("EspdManSchemaException");

// The text of the first element named `nome` in the reply (after `depois`, when given).
QString valorXml(const QString& xml, const QString& nome, const QString& depois = {})
{
    qsizetype inicio = 0;
    if (!depois.isEmpty()) {
        inicio = xml.indexOf(QLatin1Char('<') + depois);
        if (inicio < 0)
            return {};
    }
    const QRegularExpression expressao(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(nome));
    return expressao.match(xml, inicio).captured(1);
}

QString umaLinha(QString xml)
{
    xml.replace(QLatin1String("\r"), QString()).replace(QLatin1Char('\n'), QString());
    return xml;
}

QString lerArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    return umaLinha(QString::fromUtf8(arquivo.readAll()));
}

// The TX2 key whose element a schema failure names: the failing element itself, or the element
// the motive says is out of place. Empty when no key of the document makes that element.
QString chaveDaFalha(const kit::FalhaEsquema& falha, const QStringList& linhas)
{
    const QString elemento = falha.elemento.section(QLatin1Char('/'), -1);
    for (const QString& linha : linhas) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual <= 0)
            continue;
        const QString chave = linha.left(igual).trimmed();
        if (kit::nomeElemento(chave).compare(elemento, Qt::CaseInsensitive) == 0 &&
            (kit::numeroCampo(chave) >= 0 || !kit::codigoCampo(chave).isEmpty()))
            return chave;
    }
    return {};
}

// Throws the server's refusal of schema failures, naming the TX2 key when one made the element.
[[noreturn]] void recusarFalhas(const QList<kit::FalhaEsquema>& falhas, const QStringList& linhas)
{
    const kit::FalhaEsquema& primeira = falhas.first();
    const QString chave = chaveDaFalha(primeira, linhas);
    if (!chave.isEmpty())
        throw RecusaManager{kRecusaSchema, QStringLiteral("Campo %1 do TX2 inválido: %2").arg(chave, primeira.texto())};
    throw RecusaManager{kRecusaSchema, kit::descreverFalhas(falhas)};
}

// Every key=value line of the document must be a field of the layout (a name and its field
// number or code) or one of the settings the server reads itself.
void exigirChavesBemFormadas(const QString& tipo, const QStringList& linhas)
{
    static const QRegularExpression numerada(QStringLiteral("^[A-Za-z][A-Za-z0-9]*(?:_[A-Za-z]+)?_[0-9]+[a-z]?$"));
    // The layout's field codes are read without regard to case ("indIntermed_b25c" as the header
    // writes it is field B25c).
    static const QRegularExpression codigo(QStringLiteral("^[A-Za-z][A-Za-z0-9]*_[A-Za-z]{1,2}[0-9]+[0-9A-Za-z]*$"));
    static const QStringList configuracoes{
        QStringLiteral("formato"),     QStringLiteral("numlote"),     QStringLiteral("idlote"),
        QStringLiteral("versao"),      QStringLiteral("ignorarmodo"), QStringLiteral("impressora"),
        QStringLiteral("valortroco"),  QStringLiteral("emaildestinatario"), QStringLiteral("idintegracao"),
        QStringLiteral("incluirparte"), QStringLiteral("salvarparte")};
    const bool nfe = tipo == QLatin1String("nfe") || tipo == QLatin1String("nfce");
    for (const QString& linha : linhas) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString chave = linha.left(igual).trimmed();
        // A name without a field suffix is one of the server's own settings (e-mail, printer...).
        if (configuracoes.contains(chave.toLower()) || (!chave.isEmpty() && !chave.contains(QLatin1Char('_'))))
            continue;
        const bool valida = nfe ? codigo.match(chave).hasMatch() : numerada.match(chave).hasMatch();
        if (!valida || chave.isEmpty())
            throw RecusaManager{kRecusaTx2, QStringLiteral("Campo %1 do TX2 inválido: nome de campo desconhecido no "
                                                           "layout").arg(chave.isEmpty() ? linha : chave)};
    }
}

QString agoraNoFuso(const QString& chave)
{
    const int cUF = chave.left(2).toInt();
    return QDateTime::currentDateTimeUtc()
        .toOffsetFromUtc(kit::fusoDaUF(cUF).value_or(-3 * 3600))
        .toString(Qt::ISODate);
}

// The coupon's id is written "NFCE" + key by the point of sale; the document's is "NFe" + key.
QStringList comIdDoDocumento(QStringList linhas, const QString& chave)
{
    for (QString& linha : linhas)
        if (linha.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("ID_A03"), Qt::CaseInsensitive) == 0)
            linha = linha.section(QLatin1Char('='), 0, 0) + QStringLiteral("=NFe") + chave;
    return linhas;
}

// The server's refusal of a document the kit refused: a schema failure the kit found itself still
// names the key that made the element.
[[noreturn]] void recusarErroKit(const kit::ErroKit& erro, const QStringList& linhas)
{
    const QString mensagem = erro.message();
    static const QRegularExpression falha(QStringLiteral("elemento (\\S+): (.*)$"));
    const QRegularExpressionMatch m = falha.match(mensagem);
    if (m.hasMatch()) {
        kit::FalhaEsquema lida;
        lida.elemento = m.captured(1);
        lida.motivo = m.captured(2);
        const QString nome = chaveDaFalha(lida, linhas);
        if (!nome.isEmpty())
            throw RecusaManager{kRecusaSchema, QStringLiteral("Campo %1 do TX2 inválido: %2").arg(nome, mensagem)};
    }
    throw RecusaManager{kRecusaTx2, mensagem};
}

// The document's own protocol when there is one, the batch's answer otherwise; an EXCEPTION text
// is the server's failure to reach the authority.
RespostaAutoridade lerResposta(const QString& recebido)
{
    if (recebido.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive))
        throw RecusaManager{QStringLiteral("EspdManComunicacaoException"), recebido.section(QLatin1Char('|'), 2)};
    const QString grupo = recebido.contains(QLatin1String("<infProt")) ? QStringLiteral("infProt") : QString();
    RespostaAutoridade resposta;
    resposta.cStat = valorXml(recebido, QStringLiteral("cStat"), grupo);
    resposta.xMotivo = valorXml(recebido, QStringLiteral("xMotivo"), grupo);
    resposta.nProt = valorXml(recebido, QStringLiteral("nProt"), grupo);
    resposta.dhRecbto = valorXml(recebido, QStringLiteral("dhRecbto"), grupo);
    return resposta;
}

} // namespace

struct EmissorManager::Dados
{
    AutoridadeManager autoridade;
    QString pasta;

    // The kit's settings of the emitter and kind, written on first use.
    QString ini(const QString& cnpj, kit::TipoDocumento tipo, int ambiente) const
    {
        const QString base = pasta + QLatin1Char('/') + cnpj;
        QDir().mkpath(base);
        const QString nome = tipo == kit::TipoDocumento::CTe    ? QStringLiteral("cte")
                             : tipo == kit::TipoDocumento::MDFe ? QStringLiteral("mdfe")
                                                                : QStringLiteral("nfe");
        const QString arquivo = base + QLatin1Char('/') + nome + QStringLiteral(".ini");
        {
            QSettings configuracao(arquivo, QSettings::IniFormat);
            configuracao.setValue(QStringLiteral("Kit/Ambiente"), ambiente == 1 ? QStringLiteral("0") : QStringLiteral("1"));
            configuracao.setValue(QStringLiteral("Kit/DiretorioXmlDestinatario"), base + QStringLiteral("/xml"));
            configuracao.setValue(QStringLiteral("Kit/DiretorioXmlTomadorServico"), base + QStringLiteral("/cte"));
            configuracao.setValue(QStringLiteral("Kit/DiretorioLog"), base + QStringLiteral("/log"));
            configuracao.setValue(QStringLiteral("Kit/DiretorioTemplates"), base + QStringLiteral("/templates"));
        }
        sefaz::apontarKitParaSefaz(arquivo, tipo, autoridade.urlBase, autoridade.certificadoPem);
        return arquivo;
    }

    template <typename Componente>
    void configurar(Componente& componente, const QString& chaveOuCnpj, kit::TipoDocumento tipo, int ambiente,
                    const QString& uf = {}) const
    {
        const QString cnpj = chaveOuCnpj.size() == 44 ? chaveOuCnpj.mid(6, 14) : chaveOuCnpj;
        componente.LoadConfig(ini(cnpj, tipo, ambiente));
        componente.setCNPJ(cnpj);
        componente.setUF(!uf.isEmpty() ? uf : kit::siglaUF(chaveOuCnpj.left(2).toInt()));
        if (!autoridade.certificado)
            throw RecusaManager{QStringLiteral("EspdManCertificadoException"),
                                QStringLiteral("Certificado digital do emitente %1 não cadastrado").arg(cnpj)};
        const auto [caminho, senha] = autoridade.certificado(cnpj);
        componente.setCaminhoCertificado(caminho);
        componente.setSenhaCertificado(senha);
    }

    // The emitter's CSC the server holds: without one its NFC-e get no QR code and are refused.
    void configurarCsc(kit::IKitNFe& componente, const QString& chave, int ambiente) const
    {
        if (!autoridade.csc)
            return;
        const auto [id, codigo] = autoridade.csc(chave.mid(6, 14), ambiente);
        componente.setIdCSC(id);
        componente.setCSC(codigo);
    }
};

EmissorManager::EmissorManager(AutoridadeManager autoridade, QString pasta) : m_dados(std::make_unique<Dados>())
{
    m_dados->autoridade = std::move(autoridade);
    m_dados->pasta = std::move(pasta);
}

EmissorManager::~EmissorManager() = default;

RespostaAutoridade EmissorManager::emitir(const QString& tipo, const QString& chave, const QStringList& linhas,
                                          int ambiente)
{
    if (tipo == QLatin1String("nfe") || tipo == QLatin1String("nfce"))
        return transmitirNota(chave, assinarNota(tipo, chave, linhas, ambiente), ambiente);
    exigirChavesBemFormadas(tipo, linhas);
    const QString texto = QStringLiteral("Formato=tx2\r\n") + linhas.join(QStringLiteral("\r\n"));
    QString recebido;
    QString xml;
    try {
        if (tipo == QLatin1String("mdfe")) {
            auto componente = kit::criarKitMDFe();
            m_dados->configurar(*componente, chave, kit::TipoDocumento::MDFe, ambiente);
            const QString convertido = componente->ConverterTx2ParaXml(texto);
            if (const auto falhas = kit::mdfe::validarMDFe(convertido, false); !falhas.isEmpty())
                recusarFalhas(falhas, linhas);
            const QString assinado = componente->AssinarMDFe(convertido);
            if (const auto falhas = kit::mdfe::validarMDFe(assinado); !falhas.isEmpty())
                recusarFalhas(falhas, linhas);
            recebido = componente->EnviarMDFeSincrono(assinado);
            xml = lerArquivo(componente->DiretorioXmlDestinatario() + chave + QStringLiteral("-mdfe.xml"));
        } else {
            auto componente = kit::criarKitCTe();
            m_dados->configurar(*componente, chave, kit::TipoDocumento::CTe, ambiente);
            const QString convertido = componente->GerarXMLporTX2(texto);
            if (const auto falhas = kit::cte::validarCTe(convertido, false); !falhas.isEmpty())
                recusarFalhas(falhas, linhas);
            const QString assinado = componente->AssinarCT(convertido);
            if (const auto falhas = kit::cte::validarCTe(assinado); !falhas.isEmpty())
                recusarFalhas(falhas, linhas);
            recebido = componente->EnviarCTSincrono(assinado);
            xml = lerArquivo(componente->DiretorioXmlTomadorServico() + chave + QStringLiteral("-cte.xml"));
        }
    } catch (const kit::ErroKit& erro) {
        recusarErroKit(erro, linhas);
    }
    RespostaAutoridade resposta = lerResposta(recebido);
    resposta.xml = xml;
    return resposta;
}

QString EmissorManager::assinarNota(const QString& tipo, const QString& chave, const QStringList& linhas, int ambiente)
{
    exigirChavesBemFormadas(tipo, linhas);
    try {
        auto componente = kit::criarKitNFe();
        m_dados->configurar(*componente, chave, kit::TipoDocumento::NFe, ambiente);
        m_dados->configurarCsc(*componente, chave, ambiente);
        const QString xml = componente->ConverterLoteParaXml(comIdDoDocumento(linhas, chave).join(QStringLiteral("\r\n")),
                                                             QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false);
        if (const auto falhas = kit::nfe::validarLoteNFe(xml, false); !falhas.isEmpty())
            recusarFalhas(falhas, linhas);
        const QString assinado = componente->AssinarNota(xml);
        if (const auto falhas = kit::nfe::validarLoteNFe(assinado); !falhas.isEmpty())
            recusarFalhas(falhas, linhas);
        return assinado;
    } catch (const kit::ErroKit& erro) {
        recusarErroKit(erro, linhas);
    }
}

RespostaAutoridade EmissorManager::transmitirNota(const QString& chave, const QString& assinado, int ambiente)
{
    QString recebido;
    QString xml;
    try {
        auto componente = kit::criarKitNFe();
        m_dados->configurar(*componente, chave, kit::TipoDocumento::NFe, ambiente);
        recebido = componente->EnviarNF(QStringLiteral("1"), assinado, false);
        const QString recibo = valorXml(recebido, QStringLiteral("nRec"));
        // The authority processes the batch on its own time: its receipt is asked a few times.
        for (int tentativa = 0; !recibo.isEmpty() && tentativa < 5; ++tentativa) {
            recebido = componente->ConsultarRecibo(recibo);
            if (valorXml(recebido, QStringLiteral("cStat")) != QLatin1String("105"))
                break;
        }
        xml = lerArquivo(componente->DiretorioXmlDestinatario() + chave + QStringLiteral("-nfe.xml"));
    } catch (const kit::ErroKit& erro) {
        recusarErroKit(erro, {});
    }
    RespostaAutoridade resposta = lerResposta(recebido);
    resposta.xml = xml;
    return resposta;
}

RespostaAutoridade EmissorManager::cancelar(const QString& tipo, const QString& chave, const QString& protocolo,
                                            const QString& justificativa, int ambiente)
{
    QString recebido;
    try {
        const QString dhEvento = agoraNoFuso(chave);
        if (tipo == QLatin1String("mdfe")) {
            auto componente = kit::criarKitMDFe();
            m_dados->configurar(*componente, chave, kit::TipoDocumento::MDFe, ambiente);
            recebido = componente->CancelarMDFe(chave, protocolo, justificativa, dhEvento, QStringLiteral("1"), {});
        } else if (tipo == QLatin1String("cte")) {
            auto componente = kit::criarKitCTe();
            m_dados->configurar(*componente, chave, kit::TipoDocumento::CTe, ambiente);
            recebido = componente->CancelarCTEvento(chave, protocolo, justificativa, dhEvento, QStringLiteral("1"));
        } else {
            auto componente = kit::criarKitNFe();
            m_dados->configurar(*componente, chave, kit::TipoDocumento::NFe, ambiente);
            recebido = componente->CancelarNFeEvento(chave, protocolo, justificativa, dhEvento, 1, {}, QStringLiteral("1"));
        }
    } catch (const kit::ErroKit& erro) {
        throw RecusaManager{QStringLiteral("EspdManEventoException"), erro.message()};
    }
    if (recebido.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive))
        throw RecusaManager{QStringLiteral("EspdManComunicacaoException"), recebido.section(QLatin1Char('|'), 2)};
    const QString grupo = recebido.contains(QLatin1String("<retEvento")) ? QStringLiteral("retEvento") : QString();
    return {valorXml(recebido, QStringLiteral("cStat"), grupo), valorXml(recebido, QStringLiteral("xMotivo"), grupo),
            valorXml(recebido, QStringLiteral("nProt"), grupo), valorXml(recebido, QStringLiteral("dhRegEvento"), grupo),
            umaLinha(recebido)};
}

RespostaAutoridade EmissorManager::encerrar(const QString& chave, const QString& protocolo, const QString& data,
                                            const QString& cUF, const QString& cMun, int ambiente)
{
    QString recebido;
    try {
        auto componente = kit::criarKitMDFe();
        m_dados->configurar(*componente, chave, kit::TipoDocumento::MDFe, ambiente);
        recebido = componente->EncerrarMDFe(chave, protocolo, agoraNoFuso(chave), QStringLiteral("1"), data, cUF, cMun,
                                            {}, QStringLiteral("0"));
    } catch (const kit::ErroKit& erro) {
        throw RecusaManager{QStringLiteral("EspdManEventoException"), erro.message()};
    }
    if (recebido.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive))
        throw RecusaManager{QStringLiteral("EspdManComunicacaoException"), recebido.section(QLatin1Char('|'), 2)};
    return {valorXml(recebido, QStringLiteral("cStat")), valorXml(recebido, QStringLiteral("xMotivo")),
            valorXml(recebido, QStringLiteral("nProt")), valorXml(recebido, QStringLiteral("dhRegEvento")),
            umaLinha(recebido)};
}

RespostaAutoridade EmissorManager::inutilizar(const QString& tipo, const QString& cnpj, const QString& uf,
                                              const QString& ano, const QString& serie, const QString& inicio,
                                              const QString& fim, const QString& justificativa, int ambiente)
{
    QString recebido;
    try {
        auto componente = kit::criarKitNFe();
        m_dados->configurar(*componente, cnpj, kit::TipoDocumento::NFe, ambiente, uf);
        const QString modelo = tipo == QLatin1String("nfce") ? QStringLiteral("65") : QStringLiteral("55");
        recebido = componente->InutilizarNF(QString(), ano.right(2), cnpj, modelo, serie, inicio, fim, justificativa);
    } catch (const kit::ErroKit& erro) {
        throw RecusaManager{QStringLiteral("EspdManInutilizacaoException"), erro.message()};
    }
    if (recebido.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive))
        throw RecusaManager{QStringLiteral("EspdManComunicacaoException"), recebido.section(QLatin1Char('|'), 2)};
    return {valorXml(recebido, QStringLiteral("cStat")), valorXml(recebido, QStringLiteral("xMotivo")),
            valorXml(recebido, QStringLiteral("nProt")), valorXml(recebido, QStringLiteral("dhRecbto")),
            umaLinha(recebido)};
}

} // namespace standin::manager
