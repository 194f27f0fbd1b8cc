#include "standin/services/manager_edoc/manager_edoc.h"
#include "standin/services/manager_edoc/documentos_guardados.h"

#include "standin/services/manager_edoc/manager_edoc_documentos.h"

#include "platform/core/error.h"
#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/trechos_xml.h"
#include "platform/kit/mdfe_xml.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <algorithm>

namespace standin {

using manager::dataHora;

namespace {

const QStringList kTipos{QStringLiteral("nfe"), QStringLiteral("cte"), QStringLiteral("mdfe"), QStringLiteral("nfse"),
                         QStringLiteral("nfce")};

bool igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString campo(const net::FormFields& campos, const QString& nome)
{
    return valorCampo(campos, nome);
}

// The first of the names that the fields carry.
QString campo(const net::FormFields& campos, std::initializer_list<const char*> nomes)
{
    for (const char* nome : nomes) {
        const QString valor = campo(campos, QString::fromLatin1(nome));
        if (!valor.isNull())
            return valor;
    }
    return {};
}

RespostaHttp texto(const QString& corpo)
{
    return RespostaHttp::texto(corpo);
}

RespostaHttp excecao(const QString& tipo, const QString& mensagem)
{
    return RespostaHttp::texto(QStringLiteral("EXCEPTION|%1|%2").arg(tipo, mensagem));
}

QString tipoNaoEncontrado(const QString& tipo)
{
    // The MDF-e answers with the CT-e's kind: the clients test for that name.
    if (tipo == QLatin1String("cte") || tipo == QLatin1String("mdfe"))
        return QStringLiteral("EspdManCTeHandleNotFoundException");
    if (tipo == QLatin1String("nfce"))
        return QStringLiteral("EspdManNFCeHandleNotFoundException");
    if (tipo == QLatin1String("nfse"))
        return QStringLiteral("EspdManNFSeHandleNotFoundException");
    return QStringLiteral("EspdManNFeHandleNotFoundException");
}

bool modoValido(const QString& tipo, const QString& modo)
{
    static const QHash<QString, QStringList> modos{
        {QStringLiteral("nfe"),
         {QStringLiteral("Normal"), QStringLiteral("FSDA"), QStringLiteral("SVCAN"), QStringLiteral("SVCRS"),
          QStringLiteral("EPEC"), QStringLiteral("SCAN"), QStringLiteral("DPEC")}},
        {QStringLiteral("cte"),
         {QStringLiteral("Normal"), QStringLiteral("FSDA"), QStringLiteral("SVCRS"), QStringLiteral("SVCSP"),
          QStringLiteral("EPEC")}},
        {QStringLiteral("mdfe"), {QStringLiteral("Normal"), QStringLiteral("CONTINGENCIA")}},
        {QStringLiteral("nfce"),
         {QStringLiteral("Normal"), QStringLiteral("1"), QStringLiteral("FSDA"), QStringLiteral("10"),
          QStringLiteral("9")}},
        {QStringLiteral("nfse"), {QStringLiteral("Normal")}},
    };
    const QStringList validos = modos.value(tipo);
    return std::any_of(validos.cbegin(), validos.cend(), [&](const QString& m) { return igual(m, modo); });
}

// The situation the server gives a document from the authority's code.
QString situacaoDoCStat(const QString& cStat)
{
    if (cStat == QLatin1String("100") || cStat == QLatin1String("150"))
        return QStringLiteral("AUTORIZADA");
    if (cStat == QLatin1String("110") || cStat == QLatin1String("301") || cStat == QLatin1String("302") ||
        cStat == QLatin1String("303"))
        return QStringLiteral("DENEGADA");
    if (cStat == QLatin1String("103") || cStat == QLatin1String("105"))
        return QStringLiteral("RECEBIDA");
    return QStringLiteral("REJEITADA");
}

// The authority's "2024-03-05T14:07:09-03:00" as the server writes its dates.
QString dataDaAutoridade(const QString& dh)
{
    const QDateTime momento = QDateTime::fromString(dh, Qt::ISODate);
    return dataHora(momento.isValid() ? momento.toLocalTime() : QDateTime::currentDateTime());
}

// The shortest justification the authority takes for a cancellation or a disabling.
constexpr int kMinimoJustificativa = 15;

bool justificativaCurta(const QString& justificativa)
{
    return justificativa.simplified().size() < kMinimoJustificativa;
}

RespostaHttp recusaJustificativa()
{
    return RespostaHttp::texto(QStringLiteral("EXCEPTION|EspdManJustificativaException|A justificativa deve ter no "
                                              "mínimo %1 caracteres")
                                   .arg(kMinimoJustificativa));
}

// The addresses of a list ("a@x.com; b@y.com"); null when one of them is no e-mail address.
std::optional<QStringList> enderecosEmail(const QString& lista)
{
    static const QRegularExpression endereco(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}$"));
    QStringList enderecos;
    for (const QString& parte : lista.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString limpo = parte.trimmed();
        if (limpo.isEmpty())
            continue;
        if (!endereco.match(limpo).hasMatch())
            return std::nullopt;
        enderecos << limpo;
    }
    if (enderecos.isEmpty())
        return std::nullopt;
    return enderecos;
}

struct Faixa
{
    QString tipo;
    QString cnpj;
    QString serie;
    QString ano;
    qint64 inicio = 0;
    qint64 fim = 0;
};

} // namespace

struct ManagerEdocStandin::Estado
{
    mutable QMutex mutex;
    QList<ContaManager> contas;
    QHash<QString, ConfigManager> configs;
    QList<DocumentoManager> documentos;
    QHash<QString, Desfecho> desfechosEnvio;
    QHash<QString, Desfecho> desfechosResolucao;
    Desfecho padrao;
    QList<EventoManager> eventos;
    QList<Faixa> faixas;
    QHash<QString, QByteArray> arquivos;
    int proximoHandle = 1;
    int proximoProtocolo = 1;
    ManagerEdocStandin::AutoridadeMDFe autoridadeMDFe;
    ManagerEdocStandin::CertificadoEmitente certificadoEmitente;
    // Test certificates of the emitters whose events the server signs, made on first use.
    std::unique_ptr<QTemporaryDir> pastaCertificados;
    QString senhaCertificados;
    std::unique_ptr<manager::EmissorManager> emissor;
    // Where the documents are kept between runs (empty: nowhere), and what was written there last.
    QString arquivoDocumentos;
    QList<DocumentoManager> guardados;
    QStringList impressoras{QStringLiteral("Padrão do servidor"), QStringLiteral("Expedição"),
                            QStringLiteral("Faturamento"), QStringLiteral("Bematech Caixa 1")};

    bool impressoraConhecida(const QString& nome) const
    {
        return nome.trimmed().isEmpty() ||
               std::any_of(impressoras.cbegin(), impressoras.cend(), [&](const QString& i) { return igual(i, nome.trimmed()); });
    }
    // The authority's answer of a document the server issued through it.
    void aplicarAutoridade(DocumentoManager& d, const manager::RespostaAutoridade& resposta);
    QString ufDaConta(const QString& cnpj) const
    {
        for (const ContaManager& conta : contas)
            if (conta.cnpj == cnpj)
                return conta.uf;
        return QStringLiteral("SP");
    }

    RespostaHttp tratar(const RequisicaoGravada& r);
    void guardarSeMudou();

    // The login's CNPJ; null when the cookie names no account.
    QString autenticar(const RequisicaoGravada& r) const;
    enum class Por { Chave, Handle, IdIntegracao, Qualquer };
    DocumentoManager* localizar(const QString& tipo, const QString& valor, Por por = Por::Chave);
    QString protocolo(const QString& chave);
    void aplicar(DocumentoManager& d, const Desfecho& desfecho);
    void registrar(const QString& tipo, const QString& operacao, const QString& chave, const net::FormFields& campos)
    {
        eventos.append({tipo, operacao, chave, campos});
    }

    RespostaHttp arquivo(const QString& nome);
    RespostaHttp envia(const QString& tipo, const QString& cnpj, const RequisicaoGravada& r);
    RespostaHttp consulta(const QString& tipo, const QString& cnpj, const RequisicaoGravada& r);
    RespostaHttp resolve(const QString& tipo, const net::FormFields& campos);
    RespostaHttp descarta(const QString& tipo, const net::FormFields& campos);
    RespostaHttp cancela(const QString& tipo, const net::FormFields& campos);
    RespostaHttp evento(const QString& tipo, const QString& operacao, const net::FormFields& campos);
    std::pair<QString, QString> certificadoDoEmitente(const QString& cnpj);
    RespostaHttp condutorNaAutoridade(const net::FormFields& campos);
    RespostaHttp inutiliza(const QString& tipo, const QString& cnpj, const net::FormFields& campos);
    RespostaHttp status(const QString& tipo) const;
    RespostaHttp modo(const QString& tipo, const RequisicaoGravada& r);
    RespostaHttp xml(const QString& tipo, const net::FormFields& campos);
    RespostaHttp imprime(const QString& tipo, const RequisicaoGravada& r);
    RespostaHttp email(const QString& tipo, const RequisicaoGravada& r);
    RespostaHttp exportaXml(const QString& tipo, const QString& cnpj, const RequisicaoGravada& r);
    QString valorCampo(const DocumentoManager& d, const QString& nome) const;
};

QString ManagerEdocStandin::Estado::autenticar(const RequisicaoGravada& r) const
{
    QByteArray cookie = r.cabecalho("Cookie").trimmed();
    const QByteArray prefixo = "ManagerAPIWeb=";
    if (!cookie.startsWith(prefixo))
        return {};
    cookie = cookie.mid(prefixo.size());
    if (cookie.endsWith(';'))
        cookie.chop(1);
    QHash<QString, QString> valores;
    for (const QByteArray& par : cookie.split('&')) {
        const qsizetype i = par.indexOf('=');
        if (i > 0)
            valores.insert(QString::fromLatin1(par.left(i)).toLower(), QUrl::fromPercentEncoding(par.mid(i + 1)));
    }
    for (const ContaManager& conta : contas) {
        if (conta.cnpj == valores.value(QStringLiteral("cnpj")) && conta.grupo == valores.value(QStringLiteral("grupo")) &&
            conta.usuario == valores.value(QStringLiteral("usuario")) &&
            conta.senha == valores.value(QStringLiteral("senha")))
            return conta.cnpj;
    }
    return {};
}

DocumentoManager* ManagerEdocStandin::Estado::localizar(const QString& tipo, const QString& valor, Por por)
{
    const QString procurado = valor.trimmed();
    if (procurado.isEmpty())
        return nullptr;
    for (DocumentoManager& d : documentos) {
        if (!tipo.isEmpty() && d.tipo != tipo)
            continue;
        const bool chave = d.chave == procurado;
        const bool handle = d.handle == procurado;
        const bool id = !d.idIntegracao.isEmpty() && d.idIntegracao == procurado;
        if ((por == Por::Chave && chave) || (por == Por::Handle && handle) || (por == Por::IdIntegracao && id) ||
            (por == Por::Qualquer && (chave || handle || id)))
            return &d;
    }
    return nullptr;
}

QString ManagerEdocStandin::Estado::protocolo(const QString& chave)
{
    const QString uf = chave.size() >= 2 ? chave.left(2) : QStringLiteral("35");
    return QStringLiteral("1%1%2").arg(uf).arg(proximoProtocolo++, 12, 10, QLatin1Char('0'));
}

void ManagerEdocStandin::Estado::aplicar(DocumentoManager& d, const Desfecho& desfecho)
{
    d.situacao = desfecho.situacao;
    d.cstat = desfecho.cstat;
    d.motivo = desfecho.motivo.isEmpty() ? manager::motivoPadrao(d.tipo, desfecho.situacao, desfecho.cstat)
                                         : desfecho.motivo;
    if (d.situacao == QLatin1String("AUTORIZADA") || d.situacao == QLatin1String("DENEGADA")) {
        d.protocolo = protocolo(d.chave);
        d.dtAutorizacao = dataHora(QDateTime::currentDateTime());
        d.xml = manager::xmlAutorizado(d, configs.value(d.tipo).ambiente);
    }
}

void ManagerEdocStandin::Estado::aplicarAutoridade(DocumentoManager& d, const manager::RespostaAutoridade& resposta)
{
    d.naAutoridade = true;
    d.cstat = resposta.cStat;
    d.motivo = resposta.xMotivo;
    d.situacao = situacaoDoCStat(resposta.cStat);
    if (d.situacao == QLatin1String("AUTORIZADA") || d.situacao == QLatin1String("DENEGADA")) {
        d.protocolo = resposta.nProt;
        d.dtAutorizacao = dataDaAutoridade(resposta.dhRecbto);
        d.xml = resposta.xml;
    }
}

RespostaHttp ManagerEdocStandin::Estado::tratar(const RequisicaoGravada& r)
{
    QMutexLocker lock(&mutex);
    const QString caminho = r.caminho();
    if (caminho.startsWith(QLatin1String("/files/"), Qt::CaseInsensitive))
        return arquivo(caminho.mid(7));

    static const QRegularExpression rota(QStringLiteral("^/ManagerAPIWeb/(?:(\\w+)/)?(\\w+)/?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = rota.match(caminho);
    const QString tipo = m.captured(1).toLower();
    const QString operacao = m.captured(2).toLower();
    if (!m.hasMatch() || (!tipo.isEmpty() && !kTipos.contains(tipo)) ||
        (tipo.isEmpty() && operacao != QLatin1String("printmanager")))
        return RespostaHttp::texto(QStringLiteral("Caminho desconhecido: %1").arg(caminho), 404);

    const QString cnpj = autenticar(r);
    if (cnpj.isNull())
        return excecao(QStringLiteral("EspdManAutenticacaoException"),
                       QStringLiteral("Usuário, senha, grupo ou CNPJ não confere"));

    const bool post = r.metodo == "POST";
    const net::FormFields campos = post ? r.camposCorpo() : r.consulta();
    if (operacao == QLatin1String("printmanager")) {
        // The print service prints what the server holds, under one of its views.
        const QString visao = campo(campos, QStringLiteral("Visao"));
        const QString tipoVisao = visao.startsWith(QLatin1String("Tspd"), Qt::CaseInsensitive) ? visao.mid(4).toLower()
                                                                                              : QString();
        if (!kTipos.contains(tipoVisao))
            return excecao(QStringLiteral("EspdManVisaoException"), QStringLiteral("Visão desconhecida: %1").arg(visao));
        if (!localizar(tipoVisao, campo(campos, QStringLiteral("chave"))))
            return excecao(tipoNaoEncontrado(tipoVisao), QStringLiteral("Documento não foi encontrado no Manager"));
        registrar(visao, operacao, campo(campos, QStringLiteral("chave")), campos);
        return texto(QStringLiteral("OK"));
    }
    if (operacao == QLatin1String("envia") && post)
        return envia(tipo, cnpj, r);
    if (operacao == QLatin1String("consulta"))
        return consulta(tipo, cnpj, r);
    if (operacao == QLatin1String("resolve") && post)
        return resolve(tipo, campos);
    if (operacao == QLatin1String("descarta") && post)
        return descarta(tipo, campos);
    if (operacao == QLatin1String("cancela") && post)
        return cancela(tipo, campos);
    if ((operacao == QLatin1String("encerra") || operacao == QLatin1String("inccond")) && post &&
        tipo == QLatin1String("mdfe"))
        return evento(tipo, operacao, campos);
    if (operacao == QLatin1String("inutiliza") && post)
        return inutiliza(tipo, cnpj, campos);
    if (operacao == QLatin1String("status"))
        return status(tipo);
    if (operacao == QLatin1String("modo"))
        return modo(tipo, r);
    if (operacao == QLatin1String("xml"))
        return xml(tipo, campos);
    if (operacao == QLatin1String("imprime"))
        return imprime(tipo, r);
    if (operacao == QLatin1String("email") && post)
        return email(tipo, r);
    if (operacao == QLatin1String("exportaxml") && post)
        return exportaXml(tipo, cnpj, r);
    return RespostaHttp::texto(QStringLiteral("Operação desconhecida: %1 %2").arg(QString::fromLatin1(r.metodo), caminho),
                               404);
}

RespostaHttp ManagerEdocStandin::Estado::arquivo(const QString& nome)
{
    if (arquivos.contains(nome))
        return RespostaHttp::binario(arquivos.value(nome), nome.endsWith(QLatin1String(".pdf"))
                                                               ? QByteArray("application/pdf")
                                                               : QByteArray("application/xml"));
    if (nome.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        const QString chave = nome.left(nome.size() - 4);
        for (const DocumentoManager& d : documentos) {
            if (d.chave == chave || (d.tipo == QLatin1String("nfse") && QStringLiteral("nfse_") + d.handle == chave)) {
                const QByteArray pdf = manager::pdfDocumento(d);
                arquivos.insert(nome, pdf);
                return RespostaHttp::binario(pdf, "application/pdf");
            }
        }
    }
    return RespostaHttp::texto(QStringLiteral("Arquivo não encontrado"), 404);
}

RespostaHttp ManagerEdocStandin::Estado::envia(const QString& tipo, const QString& cnpj, const RequisicaoGravada& r)
{
    const QString arquivoTx2 = r.valorCorpo(QStringLiteral("arquivo"));
    bool ignorarModo = false;
    const QList<manager::DocumentoTx2> lidos = manager::lerDocumentosTx2(arquivoTx2, ignorarModo, tipo);
    if (lidos.isEmpty())
        return excecao(QStringLiteral("EspdManTx2Exception"), QStringLiteral("Nenhum documento encontrado no arquivo"));

    const ConfigManager config = configs.value(tipo);
    const QString modo = config.modo.toUpper();
    // Every document is keyed by its access key: a lot with one missing or malformed is refused
    // whole, before anything of it is kept or sent.
    if (tipo != QLatin1String("nfse")) {
        const QString campoEsperado = tipo == QLatin1String("cte") || tipo == QLatin1String("mdfe")
                                          ? QStringLiteral("id_3")
                                          : QStringLiteral("ID_A03");
        for (const manager::DocumentoTx2& lido : lidos) {
            if (!lido.temCampoChave)
                return excecao(QStringLiteral("EspdManTx2Exception"),
                               QStringLiteral("Campo %1 do TX2 não informado: documento sem chave de acesso")
                                   .arg(campoEsperado));
            if (lido.chave.isEmpty() || !kit::chaveValida(lido.chave))
                return excecao(QStringLiteral("EspdManTx2Exception"),
                               QStringLiteral("Campo %1 do TX2 inválido: chave de acesso malformada (%2)")
                                   .arg(lido.campoChave, lido.valorChave));
        }
    }
    // An NFC-e in offline contingency (the point of sale's mode "10") is signed and kept, with its
    // QR code, and goes to the consumer before the authority sees it: it is sent when resolved.
    const bool nfceOffline = tipo == QLatin1String("nfce") && modo == QLatin1String("10");
    const bool contingencia = modo == QLatin1String("FSDA") || modo == QLatin1String("FS") ||
                              modo == QLatin1String("CONTINGENCIA") || modo == QLatin1String("EPEC") ||
                              modo == QLatin1String("DPEC") || nfceOffline;
    QStringList linhas;
    for (const manager::DocumentoTx2& lido : lidos) {
        if (tipo == QLatin1String("nfse")) {
            const bool existe = std::any_of(documentos.cbegin(), documentos.cend(), [&](const DocumentoManager& d) {
                return d.tipo == tipo && d.cnpj == cnpj && d.numero == lido.numero && d.serie == lido.serie;
            });
            if (existe) {
                linhas << QStringLiteral("EspdManNFSeJaExiste|O RPS rps(%1) série(%2) já existe")
                              .arg(lido.numero, lido.serie);
                continue;
            }
        }
        DocumentoManager d;
        d.tipo = tipo;
        d.chave = lido.chave;
        d.idIntegracao = lido.idIntegracao;
        d.handle = QString::number(proximoHandle++);
        d.cnpj = cnpj;
        d.lote = lido.lote;
        d.numero = lido.numero;
        d.serie = lido.serie;
        d.tx2 = lido.linhas.join(QStringLiteral("\r\n"));
        d.ignorarModo = ignorarModo;
        const QString chaveDesfecho = d.chave.isEmpty() ? d.idIntegracao : d.chave;
        Desfecho desfecho = padrao;
        if (desfechosEnvio.contains(chaveDesfecho))
            desfecho = desfechosEnvio.value(chaveDesfecho);
        else if (!ignorarModo && (modo == QLatin1String("FSDA") || modo == QLatin1String("FS") ||
                                  modo == QLatin1String("CONTINGENCIA") || nfceOffline))
            desfecho = {QStringLiteral("REGISTRADA"), QStringLiteral("999"), {}};
        else if (!ignorarModo && (modo == QLatin1String("EPEC") || modo == QLatin1String("DPEC")))
            desfecho = {QStringLiteral("ENVIADA"), QStringLiteral("124"), {}};
        const bool pelaAutoridade = emissor && tipo != QLatin1String("nfse") && !desfechosEnvio.contains(chaveDesfecho) &&
                                    (ignorarModo || !contingencia);
        if (pelaAutoridade) {
            manager::RespostaAutoridade resposta;
            try {
                resposta = emissor->emitir(tipo, d.chave, lido.linhas, config.ambiente);
            } catch (const manager::RecusaManager& recusa) {
                return excecao(recusa.tipo, recusa.mensagem);
            }
            documentos.removeIf([&](const DocumentoManager& o) { return o.chave == d.chave; });
            aplicarAutoridade(d, resposta);
            documentos.append(d);
        } else {
            if (nfceOffline && !ignorarModo && emissor && !desfechosEnvio.contains(chaveDesfecho)) {
                try {
                    // The note itself, as signed, out of its batch.
                    d.xml = kit::trechosDoElemento(emissor->assinarNota(tipo, d.chave, lido.linhas, config.ambiente),
                                                   QStringLiteral("NFe"))
                                .value(0);
                } catch (const manager::RecusaManager& recusa) {
                    return excecao(recusa.tipo, recusa.mensagem);
                }
            }
            if (desfechosEnvio.contains(chaveDesfecho))
                desfecho = desfechosEnvio.take(chaveDesfecho);
            // Replaces an earlier copy of the same key (a send again after a discard or a rejection).
            documentos.removeIf([&](const DocumentoManager& o) { return !d.chave.isEmpty() && o.chave == d.chave; });
            aplicar(d, desfecho);
            documentos.append(d);
        }

        if (tipo == QLatin1String("mdfe"))
            linhas << (d.cstat == QLatin1String("999")
                           ? QStringLiteral("%1|999|%2").arg(d.chave, d.motivo)
                           : QStringLiteral("%1|%2|%3|%4").arg(d.lote, d.chave, d.cstat, d.motivo));
        else if (tipo == QLatin1String("nfse"))
            linhas << QStringLiteral("%1|%2|RECEBIDO").arg(d.handle, d.idIntegracao);
    }
    if (tipo == QLatin1String("nfe") || tipo == QLatin1String("cte"))
        return texto(QStringLiteral("OK|Lote %1 recebido").arg(lidos.first().lote));
    if (tipo == QLatin1String("nfce"))
        return texto(QStringLiteral("OK"));
    return texto(linhas.join(QStringLiteral("\r\n")));
}

QString ManagerEdocStandin::Estado::valorCampo(const DocumentoManager& d, const QString& nome) const
{
    const QString n = nome.trimmed().toLower();
    if (n == QLatin1String("nprotenvio") || n == QLatin1String("nprotocolo"))
        return d.protocolo;
    if (n == QLatin1String("chave"))
        return d.chave;
    if (n == QLatin1String("cstat"))
        return d.cstat;
    if (n == QLatin1String("xmotivo") || n == QLatin1String("motivo"))
        return d.motivo;
    if (n == QLatin1String("situacao"))
        return d.situacao;
    if (n == QLatin1String("envemail"))
        return d.envEmail;
    if (n == QLatin1String("email") || n == QLatin1String("emailtomador"))
        return d.email;
    if (n == QLatin1String("dtcancelamento"))
        return d.dtCancelamento;
    if (n == QLatin1String("dtautorizacao"))
        return d.dtAutorizacao;
    if (n == QLatin1String("nnf") || n == QLatin1String("numero") || n == QLatin1String("nct") ||
        n == QLatin1String("nmdf") || n == QLatin1String("nrps"))
        return d.numero;
    if (n == QLatin1String("serie"))
        return d.serie;
    if (n == QLatin1String("nprotcanc"))
        return d.protocoloCancelamento;
    if (n == QLatin1String("dtencerramento"))
        return d.dtEncerramento;
    if (n == QLatin1String("nprotenc"))
        return d.protocoloEncerramento;
    if (n == QLatin1String("nlote"))
        return d.lote;
    if (n == QLatin1String("handle"))
        return d.handle;
    if (n == QLatin1String("idintegracao"))
        return d.idIntegracao;
    // The XML columns come behind a 9-character marker, on one line; the bare "xml" column without.
    if (n == QLatin1String("xmldestinatario") || n == QLatin1String("xmlcteautorizado"))
        return d.xml.isEmpty() ? QString() : QStringLiteral("<![CDATA[") + d.xml + QStringLiteral("]]>");
    if (n == QLatin1String("xmlcancdestinatario") || n == QLatin1String("xmlctecancelamento"))
        return d.xmlCancelamento.isEmpty() ? QString()
                                           : QStringLiteral("<![CDATA[") + d.xmlCancelamento + QStringLiteral("]]>");
    if (n == QLatin1String("xml"))
        return d.xml;
    return {};
}

RespostaHttp ManagerEdocStandin::Estado::consulta(const QString& tipo, const QString& cnpj,
                                                  const RequisicaoGravada& r)
{
    const QStringList campos = r.valorConsulta(QStringLiteral("Campos")).split(QLatin1Char(','));
    const QString filtro = r.valorConsulta(QStringLiteral("Filtro"));
    static const QRegularExpression e(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
    QList<QPair<QString, QString>> condicoes;
    for (const QString& parte : filtro.split(e, Qt::SkipEmptyParts)) {
        const qsizetype i = parte.indexOf(QLatin1Char('='));
        if (i > 0)
            condicoes.append({parte.left(i).trimmed(), parte.mid(i + 1).trimmed()});
    }
    QList<const DocumentoManager*> achados;
    for (const DocumentoManager& d : documentos) {
        if (d.tipo != tipo || (!d.cnpj.isEmpty() && d.cnpj != cnpj))
            continue;
        bool confere = true;
        for (const auto& c : condicoes) {
            const QString valor = igual(c.first, QStringLiteral("lote")) ? d.lote
                                  : igual(c.first, QStringLiteral("cnpj")) ? (d.cnpj.isEmpty() ? cnpj : d.cnpj)
                                                                           : valorCampo(d, c.first);
            if (!igual(valor, c.second))
                confere = false;
        }
        if (confere)
            achados.append(&d);
    }
    if (r.valorConsulta(QStringLiteral("Ordem")).contains(QLatin1String("desc"), Qt::CaseInsensitive))
        std::reverse(achados.begin(), achados.end());
    const int inicio = r.valorConsulta(QStringLiteral("Inicio")).toInt();
    achados = achados.mid(std::min<qsizetype>(inicio, achados.size()));
    const int limite = r.valorConsulta(QStringLiteral("limite")).toInt();
    if (limite > 0)
        achados = achados.mid(0, limite);
    if (achados.isEmpty())
        return texto(tipo == QLatin1String("nfse") ? QStringLiteral("Nenhum registro encontrado") : QString());
    QStringList linhas;
    for (const DocumentoManager* d : achados) {
        QStringList valores;
        for (const QString& nome : campos)
            valores << valorCampo(*d, nome);
        linhas << valores.join(QLatin1Char('|'));
    }
    return texto(linhas.join(QStringLiteral("\r\n")));
}

RespostaHttp ManagerEdocStandin::Estado::resolve(const QString& tipo, const net::FormFields& campos)
{
    if (tipo == QLatin1String("nfse")) {
        registrar(tipo, QStringLiteral("resolve"), campo(campos, QStringLiteral("Handle")), campos);
        return texto(QStringLiteral("OK"));
    }
    DocumentoManager* d = localizar(tipo, campo(campos, QStringLiteral("chaveNota")));
    if (!d)
        return excecao(tipoNaoEncontrado(tipo), QStringLiteral("Documento não foi encontrado no Manager"));
    // An NFC-e kept in offline contingency goes to the authority as it was signed, once the server
    // is out of the offline mode.
    if (tipo == QLatin1String("nfce") && d->situacao == QLatin1String("REGISTRADA") && emissor && !d->naAutoridade &&
        d->xml.contains(QLatin1String("<tpEmis>9</tpEmis>")) && configs.value(tipo).modo != QLatin1String("10")) {
        try {
            const manager::RespostaAutoridade resposta =
                emissor->transmitirNota(d->chave, d->xml, configs.value(tipo).ambiente);
            aplicarAutoridade(*d, resposta);
        } catch (const manager::RecusaManager& recusa) {
            return excecao(recusa.tipo, recusa.mensagem);
        }
        return texto(QStringLiteral("OK|Documento resolvido"));
    }
    static const QStringList pendentes{QString(), QStringLiteral("RECEBIDA"), QStringLiteral("REGISTRADA"),
                                       QStringLiteral("ENVIADA"), QStringLiteral("REJEITADA"), QStringLiteral("P")};
    if (pendentes.contains(d->situacao.toUpper()) || d->situacao.isEmpty())
        aplicar(*d, desfechosResolucao.contains(d->chave) ? desfechosResolucao.take(d->chave) : Desfecho());
    return texto(QStringLiteral("OK|Documento resolvido"));
}

RespostaHttp ManagerEdocStandin::Estado::descarta(const QString& tipo, const net::FormFields& campos)
{
    const bool nfse = tipo == QLatin1String("nfse");
    const QString chave = nfse ? campo(campos, QStringLiteral("handle")) : campo(campos, QStringLiteral("chaveNota"));
    DocumentoManager* d = localizar(tipo, chave, nfse ? Por::Handle : Por::Chave);
    if (!d)
        return excecao(tipoNaoEncontrado(tipo), QStringLiteral("Documento não foi encontrado no Manager"));
    const QString handle = d->handle;
    documentos.removeIf([&](const DocumentoManager& o) { return o.handle == handle; });
    registrar(tipo, QStringLiteral("descarta"), chave, campos);
    return texto(QStringLiteral("OK|Documento descartado"));
}

RespostaHttp ManagerEdocStandin::Estado::cancela(const QString& tipo, const net::FormFields& campos)
{
    const bool nfse = tipo == QLatin1String("nfse");
    const QString chave =
        nfse ? campo(campos, QStringLiteral("IDIntegracao")) : campo(campos, QStringLiteral("ChaveNota"));
    DocumentoManager* d = localizar(tipo, chave, nfse ? Por::IdIntegracao : Por::Chave);
    if (!d)
        return excecao(tipoNaoEncontrado(tipo), QStringLiteral("Documento não foi encontrado no Manager"));
    if (d->situacao != QLatin1String("AUTORIZADA"))
        return excecao(QStringLiteral("EspdManCancelamentoException"),
                       QStringLiteral("Documento não está autorizado: %1").arg(d->situacao));
    const QString justificativa = campo(campos, QStringLiteral("Justificativa"));
    if (!nfse && justificativaCurta(justificativa))
        return recusaJustificativa();
    if (d->naAutoridade && emissor) {
        manager::RespostaAutoridade resposta;
        try {
            resposta = emissor->cancelar(tipo, d->chave, d->protocolo, justificativa, configs.value(tipo).ambiente);
        } catch (const manager::RecusaManager& recusa) {
            return excecao(recusa.tipo, recusa.mensagem);
        }
        if (resposta.cStat != QLatin1String("135") && resposta.cStat != QLatin1String("155")) {
            // The authority's refusal as the kind's clients read it.
            if (tipo == QLatin1String("cte") || tipo == QLatin1String("mdfe"))
                return texto(QStringLiteral("|%1|%2").arg(resposta.cStat, resposta.xMotivo));
            return excecao(QStringLiteral("EspdManCancelamentoException"),
                           QStringLiteral("%1 - %2").arg(resposta.cStat, resposta.xMotivo));
        }
        d->protocoloCancelamento = resposta.nProt;
        d->dtCancelamento = dataDaAutoridade(resposta.dhRecbto);
        d->cstat = resposta.cStat;
        d->motivo = resposta.xMotivo;
    } else {
        d->cstat = QStringLiteral("135");
        d->motivo = manager::motivoPadrao(tipo, QStringLiteral("CANCELADA"), d->cstat);
        d->protocoloCancelamento = protocolo(d->chave);
        d->dtCancelamento = dataHora(QDateTime::currentDateTime());
    }
    d->situacao = QStringLiteral("CANCELADA");
    d->xmlCancelamento = manager::xmlCancelamento(*d, campo(campos, QStringLiteral("Justificativa")));
    registrar(tipo, QStringLiteral("cancela"), chave, campos);
    if (tipo == QLatin1String("nfse"))
        return texto(QStringLiteral("OK|Cancelamento registrado"));
    if (tipo == QLatin1String("mdfe"))
        return texto(QStringLiteral("%1|135|Evento registrado").arg(d->protocoloCancelamento));
    return texto(QStringLiteral("%1|135|Evento registrado e vinculado a NF-e").arg(d->protocoloCancelamento));
}

RespostaHttp ManagerEdocStandin::Estado::evento(const QString& tipo, const QString& operacao,
                                                const net::FormFields& campos)
{
    const QString chave = campo(campos, QStringLiteral("ChaveNota"));
    DocumentoManager* d = localizar(tipo, chave);
    if (!d && operacao == QLatin1String("inccond") && autoridadeMDFe)
        return condutorNaAutoridade(campos);
    if (!d)
        return excecao(tipoNaoEncontrado(tipo), QStringLiteral("Documento não foi encontrado no Manager"));
    if (d->situacao != QLatin1String("AUTORIZADA"))
        return excecao(QStringLiteral("EspdManEventoException"),
                       QStringLiteral("Documento não está autorizado: %1").arg(d->situacao));
    QString numero;
    if (operacao == QLatin1String("encerra") && d->naAutoridade && emissor) {
        manager::RespostaAutoridade resposta;
        try {
            resposta = emissor->encerrar(d->chave, d->protocolo, campo(campos, QStringLiteral("DataEncerramento")),
                                         campo(campos, QStringLiteral("CodUfEncerramento")),
                                         campo(campos, QStringLiteral("CodMunicipioEncerramento")),
                                         configs.value(tipo).ambiente);
        } catch (const manager::RecusaManager& recusa) {
            return excecao(recusa.tipo, recusa.mensagem);
        }
        if (resposta.cStat != QLatin1String("135"))
            return excecao(QStringLiteral("EspdManEventoException"),
                           QStringLiteral("%1 - %2").arg(resposta.cStat, resposta.xMotivo));
        numero = resposta.nProt;
    } else {
        numero = protocolo(d->chave);
    }
    if (operacao == QLatin1String("encerra")) {
        d->situacao = QStringLiteral("ENCERRADA");
        // A closed manifest's consult answers with the closing, as the authority's does.
        d->cstat = QStringLiteral("132");
        d->motivo = manager::motivoPadrao(tipo, d->situacao, d->cstat);
        d->protocoloEncerramento = numero;
        const QDate data = QDate::fromString(campo(campos, QStringLiteral("DataEncerramento")), Qt::ISODate);
        d->dtEncerramento = dataHora(data.isValid() ? data.startOfDay() : QDateTime::currentDateTime());
    }
    registrar(tipo, operacao, chave, campos);
    return texto(QStringLiteral("%1|135|Evento registrado").arg(numero));
}

RespostaHttp ManagerEdocStandin::Estado::condutorNaAutoridade(const net::FormFields& campos)
{
    const QString chave = campo(campos, QStringLiteral("ChaveNota"));
    kit::mdfe::PedidoEvento pedido;
    pedido.tpEvento = kit::mdfe::kInclusaoCondutor;
    pedido.chave = chave;
    pedido.tpAmb = configs.value(QStringLiteral("mdfe")).ambiente;
    pedido.cnpj = chave.mid(6, 14);
    pedido.dhEvento = campo(campos, QStringLiteral("DHEvento"));
    pedido.nSeqEvento = qMax(1, campo(campos, QStringLiteral("SequenciaEvento")).toInt());
    pedido.xNome = campo(campos, QStringLiteral("NomeCondutor")).trimmed();
    QString cpf;
    for (const QChar c : campo(campos, QStringLiteral("CPFCondutor")))
        if (c.isDigit())
            cpf += c;
    pedido.cpf = cpf;
    // The server signs the events it transmits for its clients, with the emitter's certificate.
    QString assinado;
    try {
        const auto [arquivo, senha] = certificadoDoEmitente(pedido.cnpj);
        assinado = kit::assinarXml(kit::mdfe::montarEvento(pedido), QStringLiteral("infEvento"), arquivo, senha);
    } catch (const std::exception& e) {
        return excecao(QStringLiteral("EspdManEventoException"), platform::messageOf(e));
    }
    const QList<kit::FalhaEsquema> falhas = kit::mdfe::validarEvento(assinado);
    if (!falhas.isEmpty())
        return excecao(QStringLiteral("EspdManEventoException"), kit::descreverFalhas(falhas));
    // The authority's answer goes back as it came; a registered event as the procEventoMDFe the
    // client keeps.
    const QString resposta = autoridadeMDFe(assinado);
    if (!resposta.contains(QLatin1String("<cStat>135</cStat>")))
        return texto(resposta);
    registrar(QStringLiteral("mdfe"), QStringLiteral("inccond"), chave, campos);
    return texto(kit::mdfe::procEvento(assinado, resposta));
}

std::pair<QString, QString> ManagerEdocStandin::Estado::certificadoDoEmitente(const QString& cnpj)
{
    if (certificadoEmitente)
        return certificadoEmitente(cnpj);
    if (!pastaCertificados) {
        pastaCertificados = std::make_unique<QTemporaryDir>();
        senhaCertificados = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    const QString arquivo = pastaCertificados->filePath(cnpj + QStringLiteral(".pfx"));
    if (!QFile::exists(arquivo)) {
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        kit::gerarCertificadoTeste(arquivo, senhaCertificados, cnpj, QStringLiteral("EMITENTE ") + cnpj,
                                   agora.addDays(-1), agora.addYears(1));
    }
    return {arquivo, senhaCertificados};
}

RespostaHttp ManagerEdocStandin::Estado::inutiliza(const QString& tipo, const QString& cnpj,
                                                   const net::FormFields& recebidos)
{
    net::FormFields campos = recebidos;
    // The CT-e dialog sends its lines once more, encoded, in "arquivo".
    const QString arquivoCampos = campo(recebidos, QStringLiteral("arquivo"));
    if (!arquivoCampos.isEmpty())
        for (const QString& linha : net::formDecode(arquivoCampos.toUtf8()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                                   Qt::SkipEmptyParts))
            campos.append({linha.section(QLatin1Char('='), 0, 0), linha.section(QLatin1Char('='), 1)});
    Faixa faixa;
    faixa.tipo = tipo;
    faixa.cnpj = campo(campos, QStringLiteral("CNPJ"));
    if (faixa.cnpj.isEmpty())
        faixa.cnpj = cnpj;
    faixa.serie = campo(campos, QStringLiteral("Serie"));
    faixa.ano = campo(campos, QStringLiteral("Ano"));
    faixa.inicio = campo(campos, {"NFIni", "CTIni"}).toLongLong();
    faixa.fim = campo(campos, {"NFFin", "CTFin"}).toLongLong();
    const QString justificativa = campo(campos, QStringLiteral("Justificativa"));
    if (justificativaCurta(justificativa))
        return recusaJustificativa();
    QString numero = protocolo(QString());
    if (faixa.inicio <= 0 || faixa.fim < faixa.inicio)
        return texto(QStringLiteral("%1|682|Rejeicao: Faixa de numeracao invalida").arg(numero));
    if (emissor && (tipo == QLatin1String("nfe") || tipo == QLatin1String("nfce"))) {
        manager::RespostaAutoridade resposta;
        try {
            resposta = emissor->inutilizar(tipo, faixa.cnpj, ufDaConta(cnpj), faixa.ano, faixa.serie,
                                           QString::number(faixa.inicio), QString::number(faixa.fim), justificativa,
                                           configs.value(tipo).ambiente);
        } catch (const manager::RecusaManager& recusa) {
            return excecao(recusa.tipo, recusa.mensagem);
        }
        if (resposta.cStat != QLatin1String("102"))
            return texto(QStringLiteral("%1|%2|Rejeicao: %3").arg(resposta.nProt, resposta.cStat, resposta.xMotivo));
        numero = resposta.nProt;
    }
    const bool sobrepoe = std::any_of(faixas.cbegin(), faixas.cend(), [&](const Faixa& f) {
        return f.tipo == faixa.tipo && f.cnpj == faixa.cnpj && f.serie == faixa.serie && f.ano == faixa.ano &&
               f.inicio <= faixa.fim && faixa.inicio <= f.fim;
    });
    if (sobrepoe)
        return texto(QStringLiteral("%1|241|Rejeicao: Um numero da faixa ja foi utilizado").arg(numero));
    faixas.append(faixa);
    registrar(tipo, QStringLiteral("inutiliza"), QString(), campos);
    return texto(QStringLiteral("%1|102|102,Inutilizacao de numero homologado").arg(numero));
}

RespostaHttp ManagerEdocStandin::Estado::status(const QString& tipo) const
{
    const ConfigManager c = configs.value(tipo);
    const QString normal = c.falhaStatus.isEmpty() ? c.situacaoNormal : c.falhaStatus;
    return texto(QStringLiteral("AMBIENTE=%1|\r\nMODOATUAL=%2|\r\nSCAN=%3\r\nNORMAL=%4\r\n[Estatística]\r\n"
                                "Tempo medio=1")
                     .arg(c.ambiente == 1 ? QStringLiteral("Producao") : QStringLiteral("Homologacao"), c.modo,
                          c.situacaoScan, normal));
}

RespostaHttp ManagerEdocStandin::Estado::modo(const QString& tipo, const RequisicaoGravada& r)
{
    ConfigManager& c = configs[tipo];
    const QString novo = r.valorConsulta(QStringLiteral("Modo"));
    if (!novo.isNull()) {
        if (!modoValido(tipo, novo))
            return excecao(QStringLiteral("EspdManModoException"), QStringLiteral("Modo inválido: %1").arg(novo));
        c.modo = novo;
        registrar(tipo, QStringLiteral("modo"), QString(), r.consulta());
        return texto(QStringLiteral("OK|Modo alterado para %1").arg(novo));
    }
    if (r.temConsulta(QStringLiteral("getconfig")))
        return texto(QStringLiteral("ModoOperacao=%1\r\nNumeroAutomatico=%2\r\nAmbiente=%3")
                         .arg(c.modo.toUpper(), c.numeroAutomatico)
                         .arg(c.ambiente));
    if (r.temConsulta(QStringLiteral("GETVENCIMENTOCERTIFICADO")))
        return texto(c.vencimentoCertificado.isValid() ? dataHora(c.vencimentoCertificado) : QString());
    if (r.temConsulta(QStringLiteral("ImprimirUnidadeTributada"))) {
        registrar(tipo, QStringLiteral("modo"), QString(), r.consulta());
        return texto(QStringLiteral("OK"));
    }
    return texto(QStringLiteral("OK|%1").arg(c.modo));
}

RespostaHttp ManagerEdocStandin::Estado::xml(const QString& tipo, const net::FormFields& campos)
{
    const DocumentoManager* d = localizar(tipo, campo(campos, QStringLiteral("ChaveNota")));
    if (!d || d->xml.isEmpty())
        return excecao(tipoNaoEncontrado(tipo), QStringLiteral("Documento não foi encontrado no Manager"));
    return texto(d->xml);
}

RespostaHttp ManagerEdocStandin::Estado::imprime(const QString& tipo, const RequisicaoGravada& r)
{
    const net::FormFields campos = r.metodo == "POST" ? r.camposCorpo() : r.consulta();
    const DocumentoManager* d = nullptr;
    if (tipo == QLatin1String("nfse")) {
        for (const DocumentoManager& o : documentos)
            if (o.tipo == tipo && o.numero == campo(campos, QStringLiteral("NumRPS")) &&
                o.serie == campo(campos, QStringLiteral("SerieRPS")))
                d = &o;
    } else {
        d = localizar(tipo, campo(campos, QStringLiteral("ChaveNota")));
    }
    if (!d)
        return excecao(tipoNaoEncontrado(tipo), QStringLiteral("Documento não foi encontrado no Manager"));
    if (!impressoraConhecida(campo(campos, QStringLiteral("Impressora"))))
        return excecao(QStringLiteral("EspdManImpressoraException"),
                       QStringLiteral("Impressora não encontrada no servidor: %1")
                           .arg(campo(campos, QStringLiteral("Impressora")).trimmed()));
    registrar(tipo, QStringLiteral("imprime"), d->chave.isEmpty() ? d->handle : d->chave, campos);
    if (campo(campos, QStringLiteral("url")) == QLatin1String("1"))
        return texto(QStringLiteral("%1/files/%2.pdf")
                         .arg(r.urlBase, d->chave.isEmpty() ? QStringLiteral("nfse_") + d->handle : d->chave));
    return texto(QStringLiteral("OK|Impressão enviada"));
}

RespostaHttp ManagerEdocStandin::Estado::email(const QString& tipo, const RequisicaoGravada& r)
{
    // One encoded block of CR LF lines; a plain form is taken too.
    const QString bloco = net::formDecode(r.corpo);
    net::FormFields campos;
    if (bloco.contains(QLatin1String("\r\n")) || !r.corpo.contains('&')) {
        for (const QString& linha : bloco.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            campos.append({linha.section(QLatin1Char('='), 0, 0), linha.section(QLatin1Char('='), 1)});
    } else {
        campos = r.camposCorpo();
    }
    const bool nfse = tipo == QLatin1String("nfse");
    const QString chave = nfse ? campo(campos, QStringLiteral("Handle")) : campo(campos, QStringLiteral("ChaveNota"));
    DocumentoManager* d = localizar(tipo, chave, nfse ? Por::Handle : Por::Chave);
    if (!d)
        return excecao(tipoNaoEncontrado(tipo), QStringLiteral("Documento não foi encontrado no Manager"));
    const QString lista = campo(campos, {"EmailDestinatario", "EmailTomador"});
    const std::optional<QStringList> enderecos = enderecosEmail(lista);
    if (!enderecos)
        return excecao(QStringLiteral("EspdManEmailException"),
                       QStringLiteral("Endereço de e-mail inválido: %1").arg(lista.trimmed()));
    d->envEmail = QStringLiteral("S");
    d->email = enderecos->join(QLatin1Char(';'));
    registrar(tipo, QStringLiteral("email"), chave, campos);
    return texto(QStringLiteral("OK|E-mail enviado"));
}

RespostaHttp ManagerEdocStandin::Estado::exportaXml(const QString& tipo, const QString& cnpj,
                                                    const RequisicaoGravada& r)
{
    QString conteudo = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Notas>");
    for (const DocumentoManager& d : documentos)
        if (d.tipo == tipo && (d.cnpj.isEmpty() || d.cnpj == cnpj))
            conteudo += d.xml;
    conteudo += QStringLiteral("</Notas>");
    const QString nome = QStringLiteral("exportacao_%1.xml").arg(arquivos.size() + 1);
    arquivos.insert(nome, conteudo.toUtf8());
    registrar(tipo, QStringLiteral("exportaxml"), QString(), r.camposCorpo());
    return texto(QStringLiteral("%1/files/%2").arg(r.urlBase, nome));
}

ManagerEdocStandin::ManagerEdocStandin() : m_estado(std::make_shared<Estado>())
{
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(
        QStringLiteral("Manager eDoc"), [estado](const RequisicaoGravada& r) {
            RespostaHttp resposta = estado->tratar(r);
            estado->guardarSeMudou();
            return resposta;
        });
}

ManagerEdocStandin::~ManagerEdocStandin()
{
    m_http->parar();
}

quint16 ManagerEdocStandin::iniciar(quint16 porta, const QSslConfiguration& tls)
{
    return m_http->iniciar(porta, tls);
}

void ManagerEdocStandin::parar()
{
    m_http->parar();
}

quint16 ManagerEdocStandin::porta() const
{
    return m_http->porta();
}

QString ManagerEdocStandin::urlBase() const
{
    return m_http->urlBase();
}

ServidorHttpGravado& ManagerEdocStandin::http()
{
    return *m_http;
}

void ManagerEdocStandin::adicionarConta(const ContaManager& conta)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->contas.append(conta);
}

void ManagerEdocStandin::semearDemo()
{
    for (const char* cnpj : {"47382915000172", "47382915000253"})
        adicionarConta({QString::fromLatin1(cnpj), QStringLiteral("demo"), QStringLiteral("mdfe"),
                        QStringLiteral("demo-edoc")});
}

ConfigManager ManagerEdocStandin::config(const QString& tipo) const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->configs.value(tipo.toLower());
}

void ManagerEdocStandin::setConfig(const QString& tipo, const ConfigManager& config)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->configs.insert(tipo.toLower(), config);
}

void ManagerEdocStandin::adicionarDocumento(const DocumentoManager& documento)
{
    QMutexLocker lock(&m_estado->mutex);
    DocumentoManager d = documento;
    if (d.handle.isEmpty())
        d.handle = QString::number(m_estado->proximoHandle++);
    if (d.xml.isEmpty() && d.situacao == QLatin1String("AUTORIZADA"))
        d.xml = manager::xmlAutorizado(d, m_estado->configs.value(d.tipo).ambiente);
    m_estado->documentos.append(d);
}

void ManagerEdocStandin::guardarDocumentosEm(const QString& arquivo)
{
    QList<DocumentoManager> lidos = manager::lerDocumentosGuardados(arquivo);
    QMutexLocker lock(&m_estado->mutex);
    for (const DocumentoManager& d : lidos)
        m_estado->proximoHandle = std::max(m_estado->proximoHandle, d.handle.toInt() + 1);
    for (DocumentoManager& d : lidos) {
        if (d.handle.isEmpty())
            d.handle = QString::number(m_estado->proximoHandle++);
        if (!d.chave.isEmpty())
            m_estado->documentos.removeIf(
                [&](const DocumentoManager& o) { return o.tipo == d.tipo && o.chave == d.chave; });
        m_estado->documentos.append(d);
    }
    m_estado->arquivoDocumentos = arquivo;
    m_estado->guardados.clear();
    lock.unlock();
    m_estado->guardarSeMudou();
}

void ManagerEdocStandin::Estado::guardarSeMudou()
{
    QMutexLocker lock(&mutex);
    if (arquivoDocumentos.isEmpty() || documentos == guardados)
        return;
    try {
        manager::guardarDocumentos(arquivoDocumentos, documentos);
        guardados = documentos;
    } catch (const std::exception& e) {
        // The request was answered; the next one writes again.
        qWarning("%s", qPrintable(platform::messageOf(e)));
    }
}

std::optional<DocumentoManager> ManagerEdocStandin::documento(const QString& chave) const
{
    QMutexLocker lock(&m_estado->mutex);
    if (const DocumentoManager* d = m_estado->localizar(QString(), chave, Estado::Por::Qualquer))
        return *d;
    return std::nullopt;
}

QList<DocumentoManager> ManagerEdocStandin::documentos() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->documentos;
}

void ManagerEdocStandin::definirDesfecho(const QString& chave, const Desfecho& envio,
                                         const std::optional<Desfecho>& resolucao)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->desfechosEnvio.insert(chave, envio);
    if (resolucao)
        m_estado->desfechosResolucao.insert(chave, *resolucao);
}

void ManagerEdocStandin::definirDesfechoPadrao(const Desfecho& envio)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->padrao = envio;
}

void ManagerEdocStandin::setAutoridadeMDFe(AutoridadeMDFe autoridade, CertificadoEmitente certificado)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->autoridadeMDFe = std::move(autoridade);
    if (certificado)
        m_estado->certificadoEmitente = std::move(certificado);
}

void ManagerEdocStandin::usarAutoridade(const manager::AutoridadeManager& autoridade, const QString& pasta)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->emissor = std::make_unique<manager::EmissorManager>(autoridade, pasta);
    if (autoridade.certificado)
        m_estado->certificadoEmitente = autoridade.certificado;
}

void ManagerEdocStandin::adicionarImpressora(const QString& impressora)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->impressoras.append(impressora);
}

QList<EventoManager> ManagerEdocStandin::eventos() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->eventos;
}

void ManagerEdocStandin::limpar()
{
    {
        QMutexLocker lock(&m_estado->mutex);
        m_estado->documentos.clear();
        m_estado->desfechosEnvio.clear();
        m_estado->desfechosResolucao.clear();
        m_estado->padrao = Desfecho();
        m_estado->eventos.clear();
        m_estado->faixas.clear();
        m_estado->arquivos.clear();
    }
    m_http->limparRoteiros();
    m_http->limparRequisicoes();
}

} // namespace standin
