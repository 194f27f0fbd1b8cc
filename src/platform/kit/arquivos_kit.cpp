#include "platform/kit/arquivos_kit.h"

#include "platform/kit/diario_kit.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/trechos_xml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kit {

namespace {

struct Nomes
{
    const char* documento;
    const char* prefixoId;
    const char* chave;
    const char* protocolo;
    const char* proc;
    const char* espacoNomes;
    const char* versao;
    const char* sufixo;
    const char* procEvento;
};

const Nomes& nomes(TipoDocumento tipo)
{
    static const Nomes mdfe{"MDFe", "MDFe", "chMDFe", "protMDFe", "mdfeProc", "http://www.portalfiscal.inf.br/mdfe",
                            "3.00", "-mdfe.xml", "procEventoMDFe"};
    static const Nomes cte{"CTe", "CTe", "chCTe", "protCTe", "cteProc", "http://www.portalfiscal.inf.br/cte", "4.00",
                           "-cte.xml", "procEventoCTe"};
    static const Nomes nfe{"NFe", "NFe", "chNFe", "protNFe", "nfeProc", "http://www.portalfiscal.inf.br/nfe", "4.00",
                           "-nfe.xml", "procEventoNFe"};
    switch (tipo) {
    case TipoDocumento::MDFe:
        return mdfe;
    case TipoDocumento::CTe:
        return cte;
    case TipoDocumento::NFe:
        break;
    }
    return nfe;
}

QString s(const char* texto)
{
    return QString::fromLatin1(texto);
}

QString texto(const QString& xml, const QString& elemento)
{
    return textoDoElemento(xml, elemento);
}

QStringList elementos(const QString& xml, const QString& nome)
{
    return trechosDoElemento(xml, nome);
}

QString chaveDoDocumento(const QString& documento, const Nomes& n)
{
    return chaveDoId(documento, s(n.prefixoId));
}

QString lerArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}

} // namespace

QString ArquivosKit::arquivoDocumento(const QString& chave) const
{
    return m_pasta + chave + s(nomes(m_tipo).sufixo);
}

void ArquivosKit::gravar(const QString& nome, const QString& conteudo) const
{
    const QString caminho = m_pasta + nome;
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) ||
        arquivo.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + conteudo.toUtf8()) < 0 || !arquivo.commit())
        throw ErroKit(QStringLiteral("Não foi possível gravar o XML em %1").arg(caminho));
    DiarioKit::atual().registrarArquivo(caminho);
}

QString ArquivosKit::assinado(const QString& chave) const
{
    QString documento = lerArquivo(m_pasta + QStringLiteral("assinados/") + chave + s(nomes(m_tipo).sufixo));
    if (documento.startsWith(QLatin1String("<?xml")))
        documento = documento.mid(documento.indexOf(QLatin1String("?>")) + 2);
    return documento;
}

void ArquivosKit::guardarAssinados(const QString& xml) const
{
    if (m_pasta.isEmpty())
        return;
    const Nomes& n = nomes(m_tipo);
    for (const QString& documento : elementos(xml, s(n.documento))) {
        const QString chave = chaveDoDocumento(documento, n);
        if (chaveBemFormada(chave))
            gravar(QStringLiteral("assinados/") + chave + s(n.sufixo), documento);
    }
}

void ArquivosKit::registrarResposta(const QString& resposta) const
{
    if (m_pasta.isEmpty())
        return;
    const Nomes& n = nomes(m_tipo);
    for (const QString& protocolo : elementos(resposta, s(n.protocolo))) {
        const QString chave = texto(protocolo, s(n.chave));
        const QString cStat = texto(protocolo, QStringLiteral("cStat"));
        if (!chaveBemFormada(chave))
            continue;
        // Once with the protocol; a document registered in contingency first gets its protocol later.
        const QString existente = lerArquivo(arquivoDocumento(chave));
        const bool autorizado = existente.contains(QLatin1Char('<') + s(n.proc));
        const QString documento = assinado(chave);
        if (documento.isEmpty() || autorizado)
            continue;
        if (cStat == QLatin1String("100"))
            gravar(chave + s(n.sufixo), QStringLiteral("<%1 versao=\"%2\" xmlns=\"%3\">%4%5</%1>")
                                            .arg(s(n.proc), s(n.versao), s(n.espacoNomes), documento, protocolo));
        else if ((cStat == QLatin1String("999") || cStat == QLatin1String("124")) && existente.isEmpty())
            gravar(chave + s(n.sufixo), documento);
    }
}

void ArquivosKit::gravarContingencia(const QString& chave, const QString& assinadoXml) const
{
    if (!m_pasta.isEmpty() && chaveBemFormada(chave))
        gravar(chave + s(nomes(m_tipo).sufixo), assinadoXml);
}

void ArquivosKit::gravarEvento(const QString& nome, const QString& conteudo) const
{
    if (!m_pasta.isEmpty())
        gravar(nome, conteudo);
}

EstadoLocal ArquivosKit::estado(const QString& xml) const
{
    const Nomes& n = nomes(m_tipo);
    EstadoLocal estado;
    const QString chave = chaveDoDocumento(xml, n);
    const QString protocolo = elementos(xml, s(n.protocolo)).value(0);
    const QString cStat = texto(protocolo, QStringLiteral("cStat"));
    if (chaveBemFormada(chave) && !m_pasta.isEmpty()) {
        const QDir pasta(m_pasta);
        const QString eventos = QStringLiteral("*%1*-%2.xml").arg(chave, s(n.procEvento));
        for (const QString& arquivo : pasta.entryList({QStringLiteral("110111") + eventos}, QDir::Files))
            if (!arquivo.isEmpty())
                estado.marca = QStringLiteral("CANCELADO");
        if (estado.marca.isEmpty() && m_tipo == TipoDocumento::NFe && pasta.exists(chave + QStringLiteral("-caneve.xml")))
            estado.marca = QStringLiteral("CANCELADO");
        if (estado.marca.isEmpty() && !pasta.entryList({QStringLiteral("110112") + eventos}, QDir::Files).isEmpty())
            estado.marca = QStringLiteral("ENCERRADO");
    }
    if (estado.marca.isEmpty() && (cStat == QLatin1String("110") || cStat == QLatin1String("301") ||
                                   cStat == QLatin1String("302")))
        estado.marca = QStringLiteral("DENEGADO");
    if (estado.marca.isEmpty() && protocolo.isEmpty()) {
        const QString tpEmis = texto(xml, QStringLiteral("tpEmis"));
        if (!tpEmis.isEmpty() && tpEmis != QLatin1String("1"))
            estado.marca = QStringLiteral("EMITIDO EM CONTINGÊNCIA");
    }
    // The XML given may be the signed document alone: the authorised file gives its protocol.
    if (protocolo.isEmpty() && chaveBemFormada(chave)) {
        const QString autorizado = elementos(lerArquivo(arquivoDocumento(chave)), s(n.protocolo)).value(0);
        if (texto(autorizado, QStringLiteral("cStat")) == QLatin1String("100")) {
            estado.nProt = texto(autorizado, QStringLiteral("nProt"));
            estado.dhRecbto = texto(autorizado, QStringLiteral("dhRecbto"));
            if (estado.marca == QStringLiteral("EMITIDO EM CONTINGÊNCIA"))
                estado.marca.clear();
        }
    }
    return estado;
}

} // namespace kit
